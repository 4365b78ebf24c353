// A macro that retrieves 200 small files, run whole by "navlo -run", beside the same 200 files
// fetched by lftp's mget and by one curl process given all 200 URLs:
//
//   scripts/with-keyring.sh build/dev/bench/macro_bench
//
// All three are whole processes against the same vsftpd: start, login, 200 files of 100 bytes,
// exit. They take turns in every iteration, the order rotating; the counters give each one's
// median and navlo's ratio to each (the goal is 1.5 or less against lftp). Every copy is
// checked for its bytes after each run. Needs root (vsftpd), lftp and curl. BENCH_NAVLO names
// another build of navlo to time instead of this one (an older one, for a before and after).

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/run_quietly.h"
#include "common/string_ids.h"
#include "macro/macro.h"
#include "macro/macro_file.h"
#include "macro/macro_steps.h"
#include "sitemap/ftp_server.h"
#include "sitemap/server_file.h"
#include "tests/support/ftp_test_servers.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 200;
const std::string kContent(100, 'm');

std::string Name(int i) {
    return "small" + std::to_string(i) + ".txt";
}

double Milliseconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Whether `folder` holds every file with its bytes; each is removed for the next run.
bool TakeCopies(const fs::path& folder) {
    bool all = true;
    for (int i = 0; i < kFiles; ++i) {
        std::ifstream in(folder / Name(i), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
        all = all && bytes == kContent;
        fs::remove(folder / Name(i));
    }
    return all;
}

void BM_MacroOfSmallFiles(benchmark::State& state) {
    if (const std::string why = CVsftpdServer::Unavailable(); !why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    if (std::system("command -v lftp >/dev/null && command -v curl >/dev/null") != 0) {
        state.SkipWithError("lftp or curl is missing");
        return;
    }
    CVsftpdServer server;
    for (int i = 0; i < kFiles; ++i)
        server.PutFile("/pub/" + Name(i), kContent);
    CTempDir home;
    const fs::path bin = home.Path() / "bin";
    fs::create_directories(bin);
    const char* program = std::getenv("BENCH_NAVLO");
    fs::copy_file(program ? program : NAVLO_PROGRAM, bin / "navlo"); // its macro file is beside it
    for (const char* name : {"navlo", "lftp", "curl"})
        fs::create_directories(home.Path() / name);
    ::setenv("HOME", home.Path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home.Path() / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home.Path() / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home.Path() / "cache").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("OSTRELLO_START_HIDDEN", "1", 1);
    ::setenv("OSTRELLO_UNATTENDED", "1", 1);

    // The site map knows the files, as after a refresh; the macro retrieves each one.
    const std::string serverFile = (home.Path() / "small.svr").string();
    CFTP_Server site;
    site.Settings().address = "127.0.0.1";
    site.Settings().port = server.Port();
    site.Settings().userName = "anonymous";
    site.Settings().downloadDirectory = (home.Path() / "navlo").string();
    CFTP_FolderBase* pub = site.AddFolder("pub", 0);
    auto macro = std::make_unique<CMacro>("Small files");
    macro->AddStep<CMS_StartServer>()->SetProperty(IDS_PROP_SERVER, serverFile);
    for (int i = 0; i < kFiles; ++i) {
        pub->AddFile(Name(i))->SetSize(static_cast<std::int64_t>(kContent.size()));
        CMacroStep* step = macro->AddStep<CMS_RetrieveFile>();
        step->SetProperty(IDS_PROP_FILE_PATH, "/pub/" + Name(i));
        step->SetProperty(IDS_PROP_RETRIEVE_AS, (home.Path() / "navlo" / Name(i)).string());
        step->SetProperty(IDS_PROP_TRANSFER_TYPE, "I");
        step->SetProperty(IDS_PROP_RESTART_ATTEMPTS, "0");
    }
    MacroList macros;
    macros.push_back(std::move(macro));
    if (!WriteServerFile(site, serverFile, nullptr).ok() ||
        !WriteMacroFile(macros, MacroFilePath(bin.string())).ok()) {
        state.SkipWithError("cannot write the server or macro file");
        return;
    }

    const std::string base = "ftp://127.0.0.1:" + std::to_string(server.Port()) + "/pub/";
    const std::vector<std::string> navlo = {(bin / "navlo").string(), "-run", "Small files"};
    const std::vector<std::string> lftp = {
        "lftp", "-e",
        "set ftp:passive-mode on; set cmd:fail-exit yes; mget -O " +
            (home.Path() / "lftp").string() + " small*.txt; quit",
        base};
    std::vector<std::string> curl = {"curl", "-s", "--noproxy", "*"};
    for (int i = 0; i < kFiles; ++i) {
        curl.push_back("-o");
        curl.push_back((home.Path() / "curl" / Name(i)).string());
        curl.push_back(base + Name(i));
    }

    struct Contender {
        const char* name;
        std::vector<std::string> command;
        std::vector<double> samples;
    };
    std::array<Contender, 3> contenders = {
        {{"navlo", navlo, {}}, {"lftp", lftp, {}}, {"curl", curl, {}}}};
    auto run = [&](const Contender& contender) {
        const auto elapsed = RunQuietly(contender.command);
        return TakeCopies(home.Path() / contender.name) ? elapsed : decltype(elapsed)(-1);
    };
    for (const Contender& contender : contenders) // first starts, untimed
        if (run(contender).count() < 0) {
            state.SkipWithError(
                (std::string(contender.name) + " did not fetch every file").c_str());
            return;
        }

    std::size_t first = 0;
    for (auto _ : state) {
        for (std::size_t k = 0; k < contenders.size(); ++k) {
            Contender& contender = contenders[(first + k) % contenders.size()];
            const auto elapsed = run(contender);
            if (elapsed.count() < 0) {
                state.SkipWithError((std::string(contender.name) + " failed").c_str());
                return;
            }
            if (&contender == &contenders[0])
                state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
            contender.samples.push_back(Milliseconds(elapsed));
        }
        first = (first + 1) % contenders.size();
    }
    const double navloMedian = Median(contenders[0].samples);
    for (const Contender& contender : contenders)
        state.counters[std::string(contender.name) + "_median_ms"] = Median(contender.samples);
    for (std::size_t k = 1; k < contenders.size(); ++k) {
        const double peer = Median(contenders[k].samples);
        state.counters[std::string("navlo_to_") + contenders[k].name] =
            peer > 0 ? navloMedian / peer : 0;
    }
}
BENCHMARK(BM_MacroOfSmallFiles)->UseManualTime()->Iterations(6)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
