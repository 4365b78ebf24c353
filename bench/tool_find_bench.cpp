// A whole "navlo-tool find" over a server file of 1,000,000 files, from process start to exit
// (reading the server file is most of it), beside awk finding the same names in a list of the
// files' paths:
//
//   build/dev/bench/tool_find_bench
//
// The two take turns, the first of each iteration alternating; the counters give each one's
// median and the ratio of ours to awk's (the goal is 2 or less).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/find_site_map.h"
#include "bench/run_quietly.h"
#include "sitemap/server_file.h"
#include "tests/support/temp_dir.h"

namespace {

double Milliseconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

void BM_ToolFindOverAMillionFiles(benchmark::State& state) {
    CTempDir dir;
    const std::string serverFile = dir.File("mirror.svr");
    const std::string pathList = dir.File("paths.txt");
    {
        std::unique_ptr<FILE, int (*)(FILE*)> paths(std::fopen(pathList.c_str(), "w"), std::fclose);
        CFTP_Server server;
        server.Settings().address = "mirror.example.org";
        BuildFindSiteMap(server, [&](const char* path) {
            std::fputs(path, paths.get());
            std::fputc('\n', paths.get());
        });
        if (!WriteServerFile(server, serverFile, nullptr).ok() || std::ferror(paths.get())) {
            state.SkipWithError("could not write the server file or the path list");
            return;
        }
    }
    // The same question of both: names with a 7 that end in ".zip", letter case aside.
    const std::vector<std::string> ours = {NAVLO_TOOL_PROGRAM, "find", serverFile, "/",
                                           "*7*.zip",          ""};
    const std::vector<std::string> awk = {"awk", "-F/", "tolower($NF) ~ /7.*\\.zip$/", pathList};
    std::vector<double> oursMs, awkMs;
    std::size_t turn = 0;
    for (auto _ : state) {
        const auto times = TimeInRotation(
            turn, {[&] { return RunQuietly(ours); }, [&] { return RunQuietly(awk); }});
        if (times[0].count() < 0 || times[1].count() < 0) {
            state.SkipWithError("navlo-tool or awk failed");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(times[0]).count());
        oursMs.push_back(Milliseconds(times[0]));
        awkMs.push_back(Milliseconds(times[1]));
    }
    state.counters["ours_median_ms"] = Median(oursMs);
    state.counters["awk_median_ms"] = Median(awkMs);
    state.counters["ours_to_awk"] = Median(awkMs) > 0 ? Median(oursMs) / Median(awkMs) : 0;
}
BENCHMARK(BM_ToolFindOverAMillionFiles)
    ->UseManualTime()
    ->Iterations(6)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
