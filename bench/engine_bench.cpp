// How quickly the comms thread reacts: the latency of a cancel, and the round trip of a
// one-command request to a real server on 127.0.0.1, with curl beside it for scale.
//
//   build/dev/bench/engine_bench [--benchmark_filter=REGEX]
//
// Every figure is wall time measured by hand around the part that matters (UseManualTime), so
// starting servers, logging in and arming a blocked request are left out; only curl's runs
// include a process start and a login each (see BM_CurlNewAndDeleteFolder). The CPU column is
// the benchmark thread's alone, which mostly waits. The vsftpd benchmarks need root and skip
// themselves without it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/run_quietly.h"
#include "tests/support/comms_session.h"
#include "tests/support/ftp_test_servers.h"
#include "tests/support/scripted_ftp_server.h"

namespace {

using Clock = std::chrono::steady_clock;

// Long enough for a slow CI machine; a reply later than this means the engine is broken.
constexpr std::chrono::seconds kReplyLimit{5};
// Lets the comms thread settle into its blocking wait before the cancel is posted, so the
// figure is the wake-up from a real wait rather than a race with the request's start.
constexpr std::chrono::milliseconds kSettle{2};

double Microseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::micro>(duration).count();
}

double Mean(const std::vector<double>& samples) {
    if (samples.empty())
        return 0;
    return std::accumulate(samples.begin(), samples.end(), 0.0) /
           static_cast<double>(samples.size());
}

double Max(const std::vector<double>& samples) {
    return samples.empty() ? 0 : *std::max_element(samples.begin(), samples.end());
}

// Mean, median and max of samples in microseconds, as counters named prefix_mean_us etc.
void ReportSamples(benchmark::State& state, const std::string& prefix,
                   const std::vector<double>& samples) {
    state.counters[prefix + "mean_us"] = Mean(samples);
    state.counters[prefix + "median_us"] = Median(samples);
    state.counters[prefix + "max_us"] = Max(samples);
}

// The cancel's reply: a connection error with the "cancelled" message.
bool IsCancelled(const CommMessage* reply) {
    return CCommsSession::Error(reply) == ErrorPair(ErrorConnection, 3004);
}

// Cancel while the comms thread waits for the answer to DELE, which never comes. Each
// iteration needs a fresh server: the cancel drops the connection, and a held script never
// accepts another.
// Lets the comms thread settle into its wait, then times one cancel from the post to the
// request coming back; false (with the benchmark skipped) when it did not come back cancelled.
bool TimeCancel(CCommsSession& session, benchmark::State& state, std::vector<double>& samples,
                const char* failure) {
    std::this_thread::sleep_for(kSettle);
    const auto start = Clock::now();
    session.Cancel();
    CommMessage* reply = session.NextReply(kReplyLimit);
    const auto elapsed = Clock::now() - start;

    const bool cancelled = IsCancelled(reply);
    CCommsSession::Done(reply);
    if (!cancelled) {
        state.SkipWithError(failure);
        return false;
    }
    state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
    samples.push_back(Microseconds(elapsed));
    return true;
}

void BM_CancelReplyWait(benchmark::State& state) {
    CCommsSession session;
    std::vector<double> samples;
    for (auto _ : state) {
        CScriptedFtpServer server(LoggedInScript().Expect("DELE").Hold());
        session.SetServer("127.0.0.1", "user", "pw", server.Port());
        // No "/" in the path: no CWD, so DELE is the command left waiting.
        session.Post(MsgDeleteFile, MsgDeleteFile + 1, "", "x");
        if (!server.WaitForCommand("DELE")) {
            state.SkipWithError("the request never sent DELE");
            break;
        }
        if (!TimeCancel(session, state, samples, "the request did not come back cancelled"))
            break;
    }
    ReportSamples(state, "", samples);
}
BENCHMARK(BM_CancelReplyWait)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

// A resolver that never answers until the benchmark ends.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int entered = 0;
    int left = 0;
};

// Cancel while the comms thread waits for a host lookup. The abandoned lookups stay blocked
// on the gate until the end, one helper thread each, as a hung resolver would leave them.
void BM_CancelLookup(benchmark::State& state) {
    auto gate = std::make_shared<Gate>();
    CCommsSession session([gate](const std::string&, std::vector<SocketAddress>&) {
        std::unique_lock lock(gate->mutex);
        ++gate->entered;
        gate->changed.notify_all();
        gate->changed.wait(lock, [&] { return gate->open; });
        ++gate->left;
        gate->changed.notify_all();
        return false;
    });
    session.SetServer("slow.example.test", "user", "pw", 21);
    std::vector<double> samples;
    int lookups = 0;
    for (auto _ : state) {
        session.Post(MsgConnect, MsgConnect + 1);
        ++lookups;
        {
            std::unique_lock lock(gate->mutex);
            if (!gate->changed.wait_for(lock, kReplyLimit,
                                        [&] { return gate->entered == lookups; })) {
                state.SkipWithError("the lookup never started");
                break;
            }
        }
        if (!TimeCancel(session, state, samples, "the lookup did not come back cancelled"))
            break;
    }
    ReportSamples(state, "", samples);

    // Let the helpers finish before the process moves on, so none outlives the run.
    std::unique_lock lock(gate->mutex);
    gate->open = true;
    gate->changed.notify_all();
    gate->changed.wait_for(lock, kReplyLimit, [&] { return gate->left == gate->entered; });
}
BENCHMARK(BM_CancelLookup)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

// A vsftpd with a logged-in session, or a skipped benchmark.
struct LoggedIn {
    std::unique_ptr<CVsftpdServer> server;
    std::unique_ptr<CCommsSession> session;
};

bool StartVsftpd(benchmark::State& state, LoggedIn& out, bool login) {
    if (const std::string why = CVsftpdServer::Unavailable(); !why.empty()) {
        state.SkipWithError(why.c_str());
        return false;
    }
    try {
        out.server = std::make_unique<CVsftpdServer>();
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return false;
    }
    if (!login)
        return true;
    out.session = std::make_unique<CCommsSession>();
    out.session->SetServer("127.0.0.1", out.server->User(), out.server->Password(),
                           out.server->Port());
    CommMessage* reply = out.session->Run(MsgConnect);
    const ErrorPair error = CCommsSession::Error(reply);
    CCommsSession::Done(reply);
    if (reply == nullptr || error != ErrorPair(0, 0)) {
        state.SkipWithError("the login to vsftpd failed");
        return false;
    }
    return true;
}

// One request on the open connection, from posting to its reply: MKD and RMD alternately, so
// the folder comes and goes. With a full path (argument 0) each request is two commands, CWD to
// the writable folder and then MKD or RMD; with a bare name (argument 1) it is the one command,
// sent in the folder the first request changed to.
void BM_VsftpdNewAndDeleteFolder(benchmark::State& state) {
    LoggedIn vsftpd;
    if (!StartVsftpd(state, vsftpd, true))
        return;
    const bool bareName = state.range(0) != 0;
    const std::string writable = vsftpd.server->WritableFolder().remote;
    if (bareName) {
        // Leaves the session in the writable folder, with nothing made there.
        CommMessage* reply = vsftpd.session->Run(MsgDeleteFile, "", writable + "/missing.txt");
        CCommsSession::Done(reply);
    }
    const std::string folder = bareName ? "bench" : writable + "/bench/";
    std::vector<double> samples;
    bool make = true;
    for (auto _ : state) {
        const std::uint8_t kind = make ? MsgNewFolder : MsgDeleteFolder;
        const auto start = Clock::now();
        CommMessage* reply = vsftpd.session->Run(kind, "", folder);
        const auto elapsed = Clock::now() - start;
        const ErrorPair error = CCommsSession::Error(reply);
        CCommsSession::Done(reply);
        if (reply == nullptr || error != ErrorPair(0, 0)) {
            state.SkipWithError(make ? "MKD failed" : "RMD failed");
            break;
        }
        make = !make;
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        samples.push_back(Microseconds(elapsed));
    }
    ReportSamples(state, "request_", samples);
    state.counters["command_mean_us"] = Mean(samples) / (bareName ? 1 : 2);
}
BENCHMARK(BM_VsftpdNewAndDeleteFolder)
    ->ArgName("bare_name")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(2000)
    ->Unit(benchmark::kMicrosecond);

// As above with a refusal: CWD, then DELE of a missing file answered 550. The connection stays.
void BM_VsftpdDeleteMissingFile(benchmark::State& state) {
    LoggedIn vsftpd;
    if (!StartVsftpd(state, vsftpd, true))
        return;
    const std::string file = vsftpd.server->WritableFolder().remote + "/missing.txt";
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = Clock::now();
        CommMessage* reply = vsftpd.session->Run(MsgDeleteFile, "", file);
        const auto elapsed = Clock::now() - start;
        const ErrorPair error = CCommsSession::Error(reply);
        CCommsSession::Done(reply);
        if (reply == nullptr || error.first != ErrorRefused) {
            state.SkipWithError("DELE of a missing file was not refused");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        samples.push_back(Microseconds(elapsed));
    }
    ReportSamples(state, "request_", samples);
    state.counters["command_mean_us"] = Mean(samples) / 2;
}
BENCHMARK(BM_VsftpdDeleteMissingFile)
    ->UseManualTime()
    ->Iterations(2000)
    ->Unit(benchmark::kMicrosecond);

// curl against the same vsftpd. curl connects and logs in on every run, so two runs are timed
// side by side in each iteration, in alternating order: one that logs in (USER, PASS, PWD) and
// quits, since -I on the root moves no data, and the same with MKD and RMD of an absolute path
// added. Their difference is curl's cost of those two commands; the iteration time is the run
// with them, a whole process start, connection and login included.
void BM_CurlNewAndDeleteFolder(benchmark::State& state) {
    LoggedIn vsftpd;
    if (!StartVsftpd(state, vsftpd, false))
        return;
    const std::string url = "ftp://127.0.0.1:" + std::to_string(vsftpd.server->Port()) + "/";
    const std::string folder = vsftpd.server->WritableFolder().remote + "/bench";
    const std::vector<std::string> loginOnly = {"curl",
                                                "-s",
                                                "-I",
                                                "--noproxy",
                                                "*",
                                                "--user",
                                                vsftpd.server->User() + ":" +
                                                    vsftpd.server->Password(),
                                                url};
    std::vector<std::string> withCommands = loginOnly;
    // Quoted commands run before curl changes folder, hence the absolute path.
    for (const std::string& quote : {"MKD " + folder, "RMD " + folder}) {
        withCommands.push_back("-Q");
        withCommands.push_back(quote);
    }

    std::vector<double> bare, full;
    bool bareFirst = true;
    for (auto _ : state) {
        const auto [bareTime, fullTime] = TimeInTurn(
            bareFirst, [&] { return RunQuietly(loginOnly); },
            [&] { return RunQuietly(withCommands); });
        if (bareTime.count() < 0 || fullTime.count() < 0) {
            state.SkipWithError("curl failed or is not installed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(fullTime).count());
        bare.push_back(Microseconds(bareTime));
        full.push_back(Microseconds(fullTime));
    }
    ReportSamples(state, "login_only_", bare);
    ReportSamples(state, "with_mkd_rmd_", full);
    // Medians resist the odd slow process start better than means do.
    state.counters["command_mean_us"] = (Mean(full) - Mean(bare)) / 2;
    state.counters["command_median_us"] = (Median(full) - Median(bare)) / 2;
}
BENCHMARK(BM_CurlNewAndDeleteFolder)
    ->UseManualTime()
    ->Iterations(100)
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
