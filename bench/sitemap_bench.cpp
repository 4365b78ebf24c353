// Cost of the site map at the size of a large mirror: building it, saving and loading the
// server file, the memory it holds, and the sorted walk the file list uses.
//
//   build/dev/bench/sitemap_bench [--benchmark_filter=REGEX]
//
// The peak-RSS figure of BM_BuildSiteMap is the growth of the process's peak, so it is only
// meaningful when that benchmark runs first (the default order).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include <malloc.h>
#include <stdlib.h>
#include <sys/resource.h>

#include "sitemap/ftp_directory.h"
#include "sitemap/ftp_file_base.h"
#include "sitemap/ftp_server.h"
#include "sitemap/server_file.h"
#include "tests/support/temp_dir.h"

namespace {

// /pub00/dir000/file-000000.tar.gz ... /pub99/dir099/file-999999.tar.gz:
// 100 top-level folders of 100 subfolders each, 100 files in every subfolder.
constexpr int kTopFolders = 100;
constexpr int kSubfolders = 100;
constexpr int kFilesPerFolder = 100;
constexpr std::int64_t kFolders = kTopFolders + std::int64_t{kTopFolders} * kSubfolders;
constexpr std::int64_t kFiles = std::int64_t{kTopFolders} * kSubfolders * kFilesPerFolder;
// Every node but the server itself.
constexpr std::int64_t kNodes = kFolders + kFiles;

constexpr CTime kListingDate = 1'700'000'000;

std::string FileName(std::int64_t number) {
    char name[32];
    std::snprintf(name, sizeof name, "file-%06lld.tar.gz", static_cast<long long>(number));
    return name;
}

// Fills `server` the way browsing the whole mirror would: each folder refreshed from its
// listing, parents before children.
void BuildSiteMap(CFTP_Server& server) {
    char name[32];
    std::int64_t fileNumber = 0;
    server.BeginRefresh();
    for (int top = 0; top < kTopFolders; ++top) {
        std::snprintf(name, sizeof name, "pub%02d", top);
        server.AddFolder(name, 0);
    }
    server.EndRefresh();
    for (int top = 0; top < kTopFolders; ++top) {
        std::snprintf(name, sizeof name, "pub%02d", top);
        CFTP_FolderBase* pub = server.FindFolder(name);
        pub->BeginRefresh();
        for (int sub = 0; sub < kSubfolders; ++sub) {
            std::snprintf(name, sizeof name, "dir%03d", sub);
            pub->AddFolder(name, 0);
        }
        pub->EndRefresh();
        for (int sub = 0; sub < kSubfolders; ++sub) {
            std::snprintf(name, sizeof name, "dir%03d", sub);
            CFTP_FolderBase* dir = pub->FindFolder(name);
            dir->BeginRefresh();
            for (int f = 0; f < kFilesPerFolder; ++f, ++fileNumber) {
                CFTP_FileBase* file = dir->AddFile(FileName(fileNumber));
                file->SetDate(kListingDate - static_cast<CTime>(fileNumber % 86400));
                file->SetSize(static_cast<std::uint32_t>(fileNumber * 7919 % 50'000'000));
            }
            dir->EndRefresh();
        }
    }
}

// Bytes the allocator has handed out and not had back, mapped blocks included.
std::size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

long PeakRssKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Seconds per item, printed as e.g. "212.5n".
benchmark::Counter TimePer(std::int64_t items) {
    return benchmark::Counter(static_cast<double>(items),
                              benchmark::Counter::kIsIterationInvariantRate |
                                  benchmark::Counter::kInvert);
}

void BM_BuildSiteMap(benchmark::State& state) {
    const long rssBefore = PeakRssKiB();
    std::size_t heapBytes = 0;
    for (auto _ : state) {
        const std::size_t heapBefore = HeapInUse();
        auto server = std::make_unique<CFTP_Server>();
        BuildSiteMap(*server);
        state.PauseTiming();
        heapBytes = HeapInUse() - heapBefore;
        server.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
    state.counters["time_per_node"] = TimePer(kNodes);
    state.counters["heap_bytes_per_node"] = static_cast<double>(heapBytes) / kNodes;
    state.counters["peak_rss_bytes_per_node"] =
        static_cast<double>(PeakRssKiB() - rssBefore) * 1024.0 / kNodes;
}
BENCHMARK(BM_BuildSiteMap)->Unit(benchmark::kMillisecond)->Iterations(3);

// WriteServerFile includes the fsync before the rename, so this depends on the disk too;
// save and load are timed by the wall clock, as the user waits for them.
void BM_SaveSiteMap(benchmark::State& state) {
    CTempDir dir;
    const std::string path = dir.File("mirror.server");
    CFTP_Server server;
    BuildSiteMap(server);
    for (auto _ : state) {
        const ServerFileResult result = WriteServerFile(server, path, nullptr);
        if (!result.ok()) {
            state.SkipWithError(("write failed: " + result.detail).c_str());
            break;
        }
    }
    std::error_code error;
    const auto fileBytes = std::filesystem::file_size(path, error);
    state.SetItemsProcessed(state.iterations() * kNodes);
    state.counters["time_per_node"] = TimePer(kNodes);
    state.counters["file_bytes_per_node"] = error ? 0.0 : static_cast<double>(fileBytes) / kNodes;
}
BENCHMARK(BM_SaveSiteMap)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_LoadSiteMap(benchmark::State& state) {
    CTempDir dir;
    const std::string path = dir.File("mirror.server");
    {
        CFTP_Server server;
        BuildSiteMap(server);
        if (!WriteServerFile(server, path, nullptr).ok()) {
            state.SkipWithError("could not write the server file");
            return;
        }
    }
    std::size_t heapBytes = 0;
    for (auto _ : state) {
        const std::size_t heapBefore = HeapInUse();
        ServerFileResult result;
        std::unique_ptr<CFTP_Server> loaded = ReadServerFile(path, nullptr, result);
        state.PauseTiming();
        heapBytes = HeapInUse() - heapBefore;
        const bool complete = loaded && loaded->GetFolderCount() == kTopFolders;
        loaded.reset();
        state.ResumeTiming();
        if (!complete) {
            state.SkipWithError(("read failed: " + result.detail).c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
    state.counters["time_per_node"] = TimePer(kNodes);
    state.counters["heap_bytes_per_node"] = static_cast<double>(heapBytes) / kNodes;
}
BENCHMARK(BM_LoadSiteMap)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// One folder of state.range(0) files, walked in name order as the file list does: start from
// the empty name and pass back each name returned. With `rebuild`, every walk first pays for
// sorting the index again, as the first walk after a refresh does; without, the index is kept
// and only the steps are measured.
void SortedFileWalk(benchmark::State& state, bool rebuild) {
    const auto count = static_cast<std::int64_t>(state.range(0));
    CFTP_Server server;
    CFTP_FolderBase* folder = server.AddFolder("pub", 0);
    // Listings seldom arrive in name order; add the files shuffled so the walk's index is
    // really sorted, not merely checked.
    std::vector<std::int64_t> order(static_cast<std::size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937_64(20240601));
    for (std::int64_t number : order)
        folder->AddFile(FileName(number));
    const std::string marker = "zz-marker";

    std::string name;
    for (auto _ : state) {
        if (rebuild) {
            // Any change drops the sorted index. The marker goes last and leaves without
            // moving anything, so every walk sorts the same order.
            state.PauseTiming();
            folder->AddFile(marker);
            folder->RemoveFile(marker);
            state.ResumeTiming();
        }
        std::int64_t seen = 0;
        name.clear();
        while (folder->GetNextFile(name, true) != nullptr)
            ++seen;
        if (seen != count) {
            state.SkipWithError("the walk did not return every file");
            break;
        }
    }
    state.SetComplexityN(count);
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["time_per_file"] = TimePer(count);
}
BENCHMARK_CAPTURE(SortedFileWalk, rebuilt_index, true)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Complexity(benchmark::oNLogN);
BENCHMARK_CAPTURE(SortedFileWalk, kept_index, false)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Complexity(benchmark::oNLogN);

} // namespace

BENCHMARK_MAIN();
