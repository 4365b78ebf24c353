// Cost of the index workers at the size of a large mirror: a master index applied onto a site
// map of 200,000 files, a 1,000,000-line recursive listing imported into an empty server, and
// Find over a site map of 1,000,000 files. Beside the two file readers, as a yardstick for
// "as fast as a text tool", `awk '{n += length($0)} END {print n}'` over the same file, and an
// awk that splits each line into its fields (`{n += NF; s += length($NF)}`), as a text tool
// reading an index's columns does. The three take turns, each iteration starting with the next.
//
//   build/ci/bench/index_bench [--benchmark_filter=REGEX]
//
// The index import scores each entry only against the candidates its name may fit, found in
// lookups built once over the candidates' names. Collecting the candidates and building the
// lookups takes most of the time of BM_IndexImport/300 (KiB of index); the full 30 MB of
// BM_IndexImport/30720 (about 550,000 lines) shows the time per line, some microseconds, and
// runs in seconds. On so small a file awk's rate is mostly its start-up, so compare with awk
// on the 30 MB one.

#include <benchmark/benchmark.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <system_error>

#include <stdlib.h>

#include "bench/find_site_map.h"
#include "common/stepping_worker.h"
#include "index/find_worker.h"
#include "index/index_worker.h"
#include "index/list_file_worker.h"
#include "sitemap/ftp_file_base.h"
#include "sitemap/ftp_folder_base.h"
#include "sitemap/ftp_server.h"
#include "tests/support/temp_dir.h"

namespace {

using FilePtr = std::unique_ptr<FILE, int (*)(FILE*)>;

// Seconds per item, printed as e.g. "212.5n".
benchmark::Counter TimePer(std::int64_t items) {
    return benchmark::Counter(static_cast<double>(items),
                              benchmark::Counter::kIsIterationInvariantRate |
                                  benchmark::Counter::kInvert);
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Seconds a command takes; negative when it fails.
double CommandSeconds(const std::string& command) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0)
        return -1;
    return SecondsSince(start);
}

// Seconds awk takes to read every line of `path`, as a whole line (`splitting` false) or split
// into its fields, as a text tool that reads the columns of an index or a listing does.
double AwkSeconds(const std::string& path, bool splitting = false) {
    const std::string program = splitting ? "{n += NF; s += length($NF)} END {print n, s}"
                                          : "{n += length($0)} END {print n}";
    return CommandSeconds("awk '" + program + "' '" + path + "' > /dev/null");
}

// Our run and the two awk runs, taking turns: each iteration starts with the next of the three.
struct CTimes {
    double ours = 0, awk = 0, awkSplitting = 0;
};
template <class RunOurs>
bool TimeAgainstAwk(std::size_t& turn, const std::string& path, RunOurs runOurs, CTimes& sums) {
    double times[3] = {0, 0, 0};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t which = (turn + i) % 3;
        times[which] = which == 0 ? runOurs() : AwkSeconds(path, which == 2);
        if (times[which] < 0)
            return false;
    }
    ++turn;
    sums.ours += times[0];
    sums.awk += times[1];
    sums.awkSplitting += times[2];
    return true;
}

// Our rate, awk's rates and the ratios: ours_to_awk above 1 when ours is faster, as it always
// was; ours_over_awk_split our time over that of the awk that splits fields (the goal is 2 or
// less).
void ReportAgainstAwk(benchmark::State& state, std::int64_t lines, const CTimes& sums) {
    const double runs = static_cast<double>(state.iterations());
    const double ourRate = static_cast<double>(lines) * runs / sums.ours;
    const double awkRate = static_cast<double>(lines) * runs / sums.awk;
    state.SetItemsProcessed(state.iterations() * lines);
    state.counters["time_per_line"] = TimePer(lines);
    state.counters["lines_per_second"] = ourRate;
    state.counters["awk_lines_per_second"] = awkRate;
    state.counters["ours_to_awk"] = ourRate / awkRate;
    state.counters["awk_split_us_per_line"] =
        sums.awkSplitting / runs / static_cast<double>(lines) * 1e6;
    state.counters["ours_over_awk_split"] = sums.ours / sums.awkSplitting;
}

// ---- Index import ----------------------------------------------------------------------

constexpr int kIndexFolders = 200;
constexpr int kIndexFilesPerFolder = 1000;
constexpr std::int64_t kIndexFiles = std::int64_t{kIndexFolders} * kIndexFilesPerFolder;

// ABCD1234.ZIP for 0, ABCE1235.ZIP for 1 ...: four letters and four digits, unique per number.
std::string IndexName(std::int64_t number) {
    char name[16];
    std::int64_t n = number;
    for (int i = 3; i >= 0; --i, n /= 26)
        name[i] = static_cast<char>('A' + n % 26);
    std::snprintf(name + 4, sizeof name - 4, "%04lld.ZIP", static_cast<long long>(number % 10000));
    return name;
}

// 200 folders of 1,000 files. Even numbers are the files the index names, odd ones are not in
// it; every third name is in lower case, as a Unix mirror may show them.
void BuildIndexSiteMap(CFTP_Server& server) {
    char folderName[16];
    std::int64_t number = 0;
    server.BeginRefresh();
    for (int f = 0; f < kIndexFolders; ++f) {
        std::snprintf(folderName, sizeof folderName, "area%03d", f);
        server.AddFolder(folderName, 0);
    }
    server.EndRefresh();
    for (int f = 0; f < kIndexFolders; ++f) {
        std::snprintf(folderName, sizeof folderName, "area%03d", f);
        CFTP_FolderBase* folder = server.FindFolder(folderName);
        folder->BeginRefresh();
        for (int i = 0; i < kIndexFilesPerFolder; ++i, ++number) {
            std::string name = IndexName(number);
            if (number % 3 == 0)
                for (char& c : name)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            folder->AddFile(name)->SetSize(static_cast<std::uint32_t>(number * 7919 % 5'000'000));
        }
        folder->EndRefresh();
    }
}

// A fixed-column index of about `bytes`: the name in column 0, the description from column
// 15, one entry in five continued on a line of its own. Descriptions are words of varied
// lengths, so that no column after the name holds a space in most lines. Returns its lines.
std::int64_t WriteIndex(const std::string& path, std::int64_t bytes) {
    const FilePtr out(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!out)
        return -1;
    static const char* const kWords[] = {
        "Shareware", "utility",     "to",       "list",   "compressed", "archives", "with",
        "a",         "full-screen", "viewer;",  "needs",  "VGA",        "and",      "386",
        "or",        "better.",     "Includes", "source", "code",       "(C)"};
    constexpr int kWordCount = sizeof kWords / sizeof kWords[0];
    std::mt19937 random(20261215);
    std::int64_t written = 0;
    std::int64_t lines = 0;
    std::string line;
    auto words = [&](std::size_t length) {
        while (line.size() < length) {
            line += kWords[random() % kWordCount];
            line += ' ';
        }
        line.pop_back();
    };
    // Entries name every even file of the site map, in turn, and names it does not hold.
    for (std::int64_t entry = 0; written < bytes; ++entry) {
        const std::int64_t number =
            entry % 4 == 3 ? kIndexFiles + entry : (entry * 2) % kIndexFiles;
        line = IndexName(number);
        line.resize(15, ' ');
        words(15 + 20 + random() % 40);
        line += '\n';
        if (entry % 5 == 4) {
            line += std::string(15, ' ');
            words(line.size() + 20 + random() % 30);
            line += '\n';
            ++lines;
        }
        ++lines;
        written += static_cast<std::int64_t>(line.size());
        std::fputs(line.c_str(), out.get());
    }
    return std::ferror(out.get()) == 0 ? lines : -1;
}

// The master index onto the site map. Manual time is the worker's, from opening the file to
// its end; the two awks read the same file, taking turns with it.
void BM_IndexImport(benchmark::State& state) {
    CTempDir dir;
    const std::string path = dir.File("00-index.txt");
    const std::int64_t lines = WriteIndex(path, state.range(0) * 1024);
    if (lines <= 0) {
        state.SkipWithError("could not write the index");
        return;
    }
    CFTP_Server server;
    BuildIndexSiteMap(server);

    CTimes sums;
    std::size_t turn = 0;
    std::int64_t described = 0;
    for (auto _ : state) {
        bool imported = true;
        const auto runOurs = [&] {
            const auto start = std::chrono::steady_clock::now();
            std::ifstream in(path, std::ios::binary);
            CIndexWorker worker(in, &server, true);
            imported = RunWorkerToEnd(worker) && worker.ChangedSiteMap();
            const double seconds = SecondsSince(start);
            state.SetIterationTime(seconds);
            return seconds;
        };
        if (!TimeAgainstAwk(turn, path, runOurs, sums) || !imported) {
            state.SkipWithError("the import or awk failed, or the import changed nothing");
            return;
        }

        state.PauseTiming();
        described = 0;
        std::string name;
        server.ResetFolderIteration();
        while (CFTP_FolderBase* folder = server.GetNextFolder(name, false)) {
            std::string fileName;
            folder->ResetFileIteration();
            while (CFTP_FileBase* file = folder->GetNextFile(fileName, false)) {
                described += file->GetDescription().empty() ? 0 : 1;
                file->SetDescription({}); // the next run gives them again
            }
        }
        state.ResumeTiming();
    }
    ReportAgainstAwk(state, lines, sums);
    state.counters["index_lines"] = static_cast<double>(lines);
    state.counters["files_described"] = static_cast<double>(described);
}
BENCHMARK(BM_IndexImport)
    ->Arg(300)
    ->Arg(30 * 1024)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseManualTime();

// ---- List import -----------------------------------------------------------------------

constexpr std::int64_t kListLines = 1'000'000;
constexpr int kListFolders = 2000;

// `ls -lR` of a tree of 2,000 folders: the root's section lists them, then each has a section
// of files, headed "./dirN:" and "total N", ended by an empty line; kListLines lines in all.
bool WriteListFile(const std::string& path) {
    const FilePtr out(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!out)
        return false;
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::mt19937 random(20261216);
    auto when = [&](char* text, std::size_t size) {
        const char* month = kMonths[random() % 12];
        const unsigned day = 1 + random() % 28;
        if (random() % 10 < 6)
            std::snprintf(text, size, "%s %2u %02u:%02u", month, day,
                          static_cast<unsigned>(random() % 24),
                          static_cast<unsigned>(random() % 60));
        else
            std::snprintf(text, size, "%s %2u  %u", month, day,
                          static_cast<unsigned>(1995 + random() % 31));
    };
    char date[16];
    std::int64_t lines = 0;
    std::fprintf(out.get(), ".:\ntotal %d\n", kListFolders * 4);
    for (int d = 0; d < kListFolders; ++d) {
        when(date, sizeof date);
        std::fprintf(out.get(), "drwxr-xr-x %3u user group %8u %s dir%04d\n", 2u, 4096u, date, d);
    }
    std::fputs("\n", out.get());
    lines += 3 + kListFolders;

    // Each section costs its files and three lines more.
    const std::int64_t files = kListLines - lines - std::int64_t{kListFolders} * 3;
    std::int64_t number = 0;
    for (int d = 0; d < kListFolders; ++d) {
        const std::int64_t inSection = files / kListFolders + (d < files % kListFolders ? 1 : 0);
        std::fprintf(out.get(), "./dir%04d:\ntotal %lld\n", d, static_cast<long long>(inSection));
        for (std::int64_t f = 0; f < inSection; ++f, ++number) {
            when(date, sizeof date);
            std::fprintf(out.get(), "-rw-r--r-- 1 user group %8u %s file-%07lld.%s\n",
                         static_cast<unsigned>(random() % 50'000'000), date,
                         static_cast<long long>(number), number % 4 == 0 ? "tar.gz" : "zip");
        }
        std::fputs("\n", out.get());
        lines += 3 + inSection;
    }
    return lines == kListLines && std::ferror(out.get()) == 0;
}

// Manual time is the worker's, from opening the file to its end; the site map it built goes
// untimed. The two awks read the same file, taking turns with it.
void BM_ListImport(benchmark::State& state) {
    CTempDir dir;
    const std::string path = dir.File("ls-lR.txt");
    if (!WriteListFile(path)) {
        state.SkipWithError("could not write the list file");
        return;
    }
    CTimes sums;
    std::size_t turn = 0;
    for (auto _ : state) {
        auto server = std::make_unique<CFTP_Server>();
        std::string failure;
        const auto runOurs = [&] {
            const auto start = std::chrono::steady_clock::now();
            std::ifstream in(path, std::ios::binary);
            CListFileWorker worker(in, server.get());
            if (!RunWorkerToEnd(worker))
                failure = "the import failed at: " + worker.FailingLine();
            const double seconds = SecondsSince(start);
            state.SetIterationTime(seconds);
            return seconds;
        };
        if (!TimeAgainstAwk(turn, path, runOurs, sums) || !failure.empty()) {
            state.SkipWithError(failure.empty() ? "awk failed" : failure.c_str());
            return;
        }

        state.PauseTiming();
        const bool complete = server->GetFolderCount() == kListFolders;
        server.reset();
        state.ResumeTiming();
        if (!complete) {
            state.SkipWithError("the import did not make every folder");
            return;
        }
    }
    ReportAgainstAwk(state, kListLines, sums);
}
BENCHMARK(BM_ListImport)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// ---- Find ------------------------------------------------------------------------------

CFTP_Server& FindSiteMap() {
    static CFTP_Server* const server = [] {
        auto* built = new CFTP_Server;
        BuildFindSiteMap(*built, [](const char*) {});
        return built;
    }();
    return *server;
}

// Every step of the worker, from the start folder's list to the last match appended.
void FindFiles(benchmark::State& state, const char* pattern, const char* description) {
    CFTP_Server& server = FindSiteMap();
    std::size_t matches = 0;
    for (auto _ : state) {
        CFoundFiles found;
        CFindWorker worker(&server, pattern, description, true, found);
        if (!RunWorkerToEnd(worker)) {
            state.SkipWithError("the search failed");
            return;
        }
        matches = found.Size();
        state.PauseTiming();
        found.Clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kFindFiles);
    state.counters["time_per_file"] = TimePer(kFindFiles);
    state.counters["matches"] = static_cast<double>(matches);
}
BENCHMARK_CAPTURE(FindFiles, name, "*7*.zip", "")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(FindFiles, name_and_description, "*7*.zip", "beta")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
// Every name passes, so every description is searched.
BENCHMARK_CAPTURE(FindFiles, description_only, "*", "beta")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
