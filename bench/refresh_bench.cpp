// A refresh of a 100,000-file folder from vsftpd on 127.0.0.1, end to end: the main window's
// Refresh command, the comms thread's LIST, the parser, the site map, and the file list showing
// every row. curl lists the same folder in the same run, the two taking turns:
//
//   scripts/with-keyring.sh build/dev/bench/refresh_bench
//
// The window is the real one (offscreen), connected once before the timed rounds; its refresh
// is timed from the command to the list holding every row with the engine idle and the window
// drawn. curl's time is a whole process: start, login, the bare LIST, exit. Counters: each
// one's median wall time and the ratio of ours to curl's (the goal is 1.3 or less); the CPU
// time of our process (every thread) and of curl (the server's share is the same for both and
// left out); and the longest the event loop went without running a timer of kTickMs during our
// refreshes (the goal is under 50 ms), in wall time and in the main thread's CPU time, which
// tells a stall of ours from a machine too busy to run us.
// Needs root (vsftpd) and curl.

#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <time.h>

#include "bench/run_quietly.h"
#include "common/command_ids.h"
#include "shell/frame/main_frame.h"
#include "shell/views/file_list_model.h"
#include "shell/views/navlo_view.h"
#include "shell/views/navlov2.h"
#include "sitemap/ftp_server.h"
#include "tests/shell/frame/frame_fixture.h"
#include "tests/support/ftp_test_servers.h"

namespace {

constexpr int kFiles = 100000;
constexpr const char* kFolder = "/pub/big";
constexpr int kTickMs = 5;
constexpr int kRounds = 3;
constexpr std::chrono::seconds kLimit{600}; // a machine busy with builds can be slow

double Milliseconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// CPU time of this process (all its threads) or of its waited-for children, in ms.
double CpuMs(int who) {
    rusage usage{};
    getrusage(who, &usage);
    auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The longest the event loop went between two ticks: in wall time, and in this thread's CPU
// time (on a busy machine a long wall gap may be time the thread was not scheduled at all).
struct Gaps {
    double wallMs = 0;
    double cpuMs = 0;
};

// Runs the event loop until `done` holds (checked every kTickMs) or the limit passes, noting
// the longest gaps between two ticks in `gaps`. False when the limit passed.
template <class Done> bool RunUntil(Done done, Gaps* gaps = nullptr) {
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(kTickMs);
    QElapsedTimer sinceTick, total;
    sinceTick.start();
    total.start();
    Gaps longest;
    double cpuAtTick = ThreadCpuMs();
    bool inTime = true;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        const double cpu = ThreadCpuMs();
        longest.wallMs = std::max(longest.wallMs, sinceTick.nsecsElapsed() / 1e6);
        longest.cpuMs = std::max(longest.cpuMs, cpu - cpuAtTick);
        sinceTick.restart();
        cpuAtTick = cpu;
        if (done())
            loop.quit();
        else if (total.elapsed() > std::chrono::milliseconds(kLimit).count()) {
            inTime = false;
            loop.quit();
        }
    });
    tick.start();
    loop.exec();
    if (gaps)
        *gaps = longest;
    return inTime;
}

void BM_RefreshLargeFolder(benchmark::State& state) {
    if (const std::string why = CVsftpdServer::Unavailable(); !why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    CVsftpdServer server;
    server.PutFolder(kFolder);
    {
        // Empty files, created in no order of their names.
        std::mt19937 random(11);
        for (int i = 0; i < kFiles; ++i) {
            const std::string name =
                "file-" + std::to_string(random() % 1000000) + "-" + std::to_string(i) + ".dat";
            std::ofstream(server.LocalPath(std::string(kFolder) + "/" + name));
        }
    }
    const std::string base = "ftp://127.0.0.1:" + std::to_string(server.Port());
    const std::vector<std::string> curl = {
        "curl", "-s",        "--disable-eprt",    "-P", "127.0.0.1", "--noproxy", "*",
        "-o",   "/dev/null", base + kFolder + "/"};

    CFrameFixture fixture;
    std::unique_ptr<CMainFrame> frame = fixture.NewFrame(false);
    frame->resize(900, 600);
    frame->show();
    frame->StartComms();
    CnavloDoc& doc = frame->Document();
    auto* list = frame->findChild<Cnavlov2*>();
    auto idle = [&] { return frame->Status().IsCommsIdle() && doc.GetRefreshFolder() == nullptr; };
    auto current = [&] {
        CFTP_FolderBase* folder = doc.GetCurrentFolder();
        return folder && folder->GetDate() != kUnknownTime;
    };
    // The big folder listed once and shown, untimed, as a user would have it before Refresh.
    if (!doc.ConnectToUrl(base + kFolder + "/") ||
        !RunUntil([&] { return current() && idle() && list->Model().rowCount() == kFiles; })) {
        state.SkipWithError("the first listing of the folder did not come");
        return;
    }
    QAction* refresh = frame->Action(Cmd::kRefresh);

    std::vector<double> oursMs, curlMs, oursCpuMs, curlCpuMs;
    Gaps worst;
    bool oursFirst = true;
    for (auto _ : state) {
        auto ours = [&]() -> std::chrono::steady_clock::duration {
            const auto start = std::chrono::steady_clock::now();
            frame->UpdateCommands();
            if (!refresh->isEnabled())
                return std::chrono::seconds(-1);
            const double cpuAtStart = CpuMs(RUSAGE_SELF);
            refresh->trigger();
            Gaps gaps;
            // The request is under way at once; it has ended when the engine is idle again.
            const bool done = RunUntil(
                [&] {
                    if (!idle() || list->Model().rowCount() != kFiles)
                        return false;
                    list->CurrentView()->viewport()->repaint();
                    return true;
                },
                &gaps);
            oursCpuMs.push_back(CpuMs(RUSAGE_SELF) - cpuAtStart);
            worst.wallMs = std::max(worst.wallMs, gaps.wallMs);
            worst.cpuMs = std::max(worst.cpuMs, gaps.cpuMs);
            return done ? std::chrono::steady_clock::now() - start
                        : std::chrono::steady_clock::duration(-1);
        };
        const auto [oursTime, curlTime] = TimeInTurn(oursFirst, ours, [&] {
            const double cpuAtStart = CpuMs(RUSAGE_CHILDREN);
            const auto elapsed = RunQuietly(curl);
            curlCpuMs.push_back(CpuMs(RUSAGE_CHILDREN) - cpuAtStart);
            return elapsed;
        });
        if (oursTime.count() < 0 || curlTime.count() < 0) {
            state.SkipWithError("the refresh or curl failed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(oursTime).count());
        oursMs.push_back(Milliseconds(oursTime));
        curlMs.push_back(Milliseconds(curlTime));
    }
    const double ours = Median(oursMs);
    const double theirs = Median(curlMs);
    state.counters["ours_median_ms"] = ours;
    state.counters["curl_median_ms"] = theirs;
    state.counters["ours_to_curl"] = theirs > 0 ? ours / theirs : 0;
    state.counters["ours_cpu_median_ms"] = Median(oursCpuMs);
    state.counters["curl_cpu_median_ms"] = Median(curlCpuMs);
    state.counters["longest_gap_ms"] = worst.wallMs;
    state.counters["longest_gap_cpu_ms"] = worst.cpuMs;
    state.counters["rows"] = list->Model().rowCount();
}
BENCHMARK(BM_RefreshLargeFolder)
    ->UseManualTime()
    ->Iterations(kRounds)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
