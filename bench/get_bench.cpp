// The whole cost of fetching one small file with "navlo -get", from process start to exit, with
// curl and lftp fetching the same file beside it:
//
//   scripts/with-keyring.sh build/dev/bench/get_bench
//
// navlo runs as a starter runs it (hidden, unattended, offscreen); curl and lftp in active mode as
// well. All are whole processes: start, connection, login, one 100-byte file, exit. The three take
// turns in every iteration, each iteration starting with the next; the counters give each one's
// median and the ratios of navlo's median to curl's and lftp's (the goal is 2 or less; a hidden
// unattended -get builds no window). navlo's settings and desktop files go to
// a temporary folder; one run before the timed ones makes them, as a user's first start would.
// Under scripts/with-keyring.sh the credential store is a real one, as on a desktop. Needs root
// (vsftpd), curl and lftp.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/run_quietly.h"
#include "tests/support/ftp_test_servers.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kRemote = "/pub/small.txt";

double Milliseconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// navlo's per-user folders, out of the way of the user's own.
void UseScratchProfile(const CTempDir& scratch) {
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const fs::path folder = scratch.Path() / name;
        fs::create_directories(folder);
        ::setenv(name, folder.c_str(), 1);
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("OSTRELLO_START_HIDDEN", "1", 1);
    ::setenv("OSTRELLO_UNATTENDED", "1", 1);
}

void BM_SmallGet(benchmark::State& state) {
    if (const std::string why = CVsftpdServer::Unavailable(); !why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    CVsftpdServer server;
    server.PutFile(kRemote, std::string(100, 'x'));
    CTempDir scratch;
    UseScratchProfile(scratch);
    const std::string url = "ftp://127.0.0.1:" + std::to_string(server.Port()) + kRemote;
    const std::string navloCopy = (scratch.Path() / "navlo.txt").string();
    const std::string curlCopy = (scratch.Path() / "curl.txt").string();
    const std::string lftpCopy = (scratch.Path() / "lftp.txt").string();
    const std::vector<std::string> navlo = {NAVLO_PROGRAM, "-get", url, "as:" + navloCopy};
    const std::vector<std::string> curl = {
        "curl", "-s", "--disable-eprt", "-P", "127.0.0.1", "--noproxy", "*", "-o", curlCopy, url};
    const std::vector<std::string> lftp = {
        "lftp", "-c",
        "set ftp:passive-mode off; set ftp:use-feat off; set net:max-retries 1; get " + url +
            " -o " + lftpCopy};

    auto run = [&](const std::vector<std::string>& command, const std::string& copy) {
        fs::remove(copy);
        const auto elapsed = RunQuietly(command);
        std::error_code error;
        return elapsed.count() >= 0 && fs::file_size(copy, error) == 100 ? elapsed
                                                                         : decltype(elapsed)(-1);
    };
    if (run(navlo, navloCopy).count() < 0) { // the first start, untimed
        state.SkipWithError("navlo -get failed");
        return;
    }

    std::vector<double> navloMs, curlMs, lftpMs;
    std::size_t turn = 0;
    for (auto _ : state) {
        const auto times = TimeInRotation(turn, {[&] { return run(navlo, navloCopy); },
                                                 [&] { return run(curl, curlCopy); },
                                                 [&] { return run(lftp, lftpCopy); }});
        if (times[0].count() < 0 || times[1].count() < 0 || times[2].count() < 0) {
            state.SkipWithError("navlo, curl or lftp failed to fetch the file");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(times[0]).count());
        navloMs.push_back(Milliseconds(times[0]));
        curlMs.push_back(Milliseconds(times[1]));
        lftpMs.push_back(Milliseconds(times[2]));
    }
    const double navloMedian = Median(navloMs);
    const double curlMedian = Median(curlMs);
    const double lftpMedian = Median(lftpMs);
    state.counters["navlo_median_ms"] = navloMedian;
    state.counters["curl_median_ms"] = curlMedian;
    state.counters["lftp_median_ms"] = lftpMedian;
    state.counters["navlo_to_curl"] = curlMedian > 0 ? navloMedian / curlMedian : 0;
    state.counters["navlo_to_lftp"] = lftpMedian > 0 ? navloMedian / lftpMedian : 0;
}
BENCHMARK(BM_SmallGet)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
