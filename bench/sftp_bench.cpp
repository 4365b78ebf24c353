// SFTP bulk transfer speed over 127.0.0.1 from and to a real OpenSSH server (the tests' own
// sshd), with OpenSSH's sftp client run against the same server beside the engine's session:
//
//   build/dev/bench/sftp_bench [--benchmark_filter=REGEX]
//
//   Retrieve/round:R/{engine,sftp}   a 256 MiB file into a local file
//   Send/round:R/{engine,sftp}       a 64 MiB local file onto the server
//
// Each row is one run; the two contenders take turns, round after round, and the summary gives
// each one's median and the engine's ratio to sftp, taken round by round. Figures are wall
// time: for the engine from opening the remote file to closing it (the session is logged in
// beforehand); for sftp the whole process, its start and login included (a few milliseconds).
// Every copy is compared with its original after the run. The engine writes the local file in
// the blocks its session delivers.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/sftp/sftp_blocking.h"
#include "engine/sftp/sftp_connection.h"
#include "engine/sftp/sftp_transfer.h"
#include "tests/support/loopback.h"
#include "tests/support/sshd_server.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Times the same copy once through an already logged-in engine session and once through a fresh
// sftp process. main registers single-iteration runs, and the first one to execute builds a shared
// fixture holding the server, the session and the test data. Successful runs append their seconds
// to a shared results map, which main reads after all runs to print medians and ratios. The
// session and server are then released, in that order. Each contender gets one sample per round
// and operation.
constexpr int kRounds = 5;
constexpr std::size_t kRetrieveSize = 256u << 20;
// Must not exceed kRetrieveSize, because the file to send and its comparison copy are both the
// first kSendSize bytes of the one buffer.
constexpr std::size_t kSendSize = 64u << 20;

// Members are destroyed in reverse order, so the connection goes before the server it talks to.
struct Fixture {
    std::unique_ptr<CSshdServer> server;
    std::unique_ptr<CSftpConnection> connection;
    fs::path local;
    std::string bytes;
};

// Built by the lambda on the first call and kept for the whole process, so every run shares one
// login. Both benchmarks call it ahead of their timed loop, which keeps setup out of the figures.
Fixture& TheFixture() {
    static Fixture fixture = [] {
        Fixture made;
        made.server = std::make_unique<CSshdServer>();
        made.local = made.server->Scratch() / "local";
        fs::create_directory(made.local);
        made.bytes.resize(kRetrieveSize);
        std::uint32_t state = 12345;
        // Unsigned arithmetic wraps modulo 2^32, and the fixed seed gives the same bytes on each
        // start. The top byte is used because the low bits of such a generator repeat quickly: the
        // lowest byte has a period of at most 256.
        for (auto& byte : made.bytes) {
            state = state * 1664525U + 1013904223U;
            byte = static_cast<char>(state >> 24);
        }
        made.server->PutFile("source.bin", made.bytes);
        const std::string sendFile = (made.local / "send.bin").string();
        std::FILE* out = std::fopen(sendFile.c_str(), "wb");
        std::fwrite(made.bytes.data(), 1, kSendSize, out);
        std::fclose(out);
        std::FILE* knownHosts = std::fopen((made.local / "known_hosts").c_str(), "wb");
        const std::string line = "[127.0.0.1]:" + std::to_string(made.server->Port()) + " " +
                                 made.server->HostKeyLine() + "\n";
        std::fwrite(line.data(), 1, line.size(), knownHosts);
        std::fclose(knownHosts);

        SftpLoginOptions options;
        options.host = "127.0.0.1";
        options.port = made.server->Port();
        options.user = made.server->User();
        options.sshFolder = (made.server->Scratch() / "no-ssh-folder").string();
        options.keyFiles = {made.server->ClientKey().string()};
        options.useAgent = false;
        options.ownKnownHosts = (made.local / "known_hosts").string();
        // The socket is still blocking during connect, so the call waits for the outcome instead
        // of returning EINPROGRESS; O_NONBLOCK is set only afterwards. SOCK_CLOEXEC keeps the
        // descriptor out of the sftp processes started later.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in address = Loopback(made.server->Port());
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        made.connection = std::make_unique<CSftpConnection>(fd, options, nullptr);
        // Throwing here leaves the static uninitialised, so a later call would start the whole
        // setup again.
        if (RunSftpLogin(*made.connection) != SftpStatus::Done)
            throw std::runtime_error("login: " + made.connection->Error().text);
        return made;
    }();
    return fixture;
}

// Seconds per successful run, keyed by operation and contender, as in "Retrieve/engine", in the
// order the runs happened.
std::map<std::string, std::vector<double>>& Results() {
    static std::map<std::string, std::vector<double>> results;
    return results;
}

bool SameFile(const fs::path& file, std::string_view expected) {
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (in == nullptr)
        return false;
    // The extra byte exposes a file that is too long: with 64 MiB expected, a longer file reads as
    // 64 MiB + 1 and fails the length test, which also guards the memcmp.
    std::string got(expected.size() + 1, '\0');
    const std::size_t n = std::fread(got.data(), 1, got.size(), in);
    std::fclose(in);
    return n == expected.size() && std::memcmp(got.data(), expected.data(), n) == 0;
}

// Writes the command to a batch file, closed before the client starts so that its buffer is
// flushed. In batch mode sftp stops at a failed get or put and exits non-zero, so callers take 0
// as success.
int RunSftpClient(Fixture& fixture, const std::string& command) {
    const fs::path batch = fixture.local / "batch";
    std::FILE* out = std::fopen(batch.c_str(), "wb");
    std::fputs((command + "\n").c_str(), out);
    std::fclose(out);
    return RunProgram({"/usr/bin/sftp", "-q", "-b", batch.string(), "-P",
                       std::to_string(fixture.server->Port()), "-i",
                       fixture.server->ClientKey().string(), "-o", "BatchMode=yes", "-o",
                       "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=/dev/null", "-o",
                       "IdentitiesOnly=yes", fixture.server->User() + "@127.0.0.1"});
}

void Retrieve(benchmark::State& state, bool engine) {
    Fixture& fixture = TheFixture();
    const fs::path target = fixture.local / "retrieved.bin";
    for (auto _ : state) {
        // Without this, a run that wrote nothing could pass the check on the previous run's copy.
        fs::remove(target);
        const auto start = Clock::now();
        bool ok;
        if (engine) {
            const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            // A short write or an error (-1) makes the callback return false, so only a block
            // written whole counts as delivered.
            CSftpRetrieve retrieve(fixture.server->PathOf("source.bin").string(), 0,
                                   [fd](std::string_view bytes) {
                                       return ::write(fd, bytes.data(), bytes.size()) ==
                                              static_cast<ssize_t>(bytes.size());
                                   });
            ok = RunSftpOperation(*fixture.connection, retrieve) == SftpStatus::Done;
            ::close(fd);
        } else {
            ok = RunSftpClient(fixture, "get source.bin " + target.string()) == 0;
        }
        // Read before the comparison below, so checking the copy costs neither contender time.
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        // Returning here keeps a failed run out of Results.
        if (!ok || !SameFile(target, fixture.bytes)) {
            state.SkipWithError("the retrieved copy differs");
            return;
        }
        Results()[std::string("Retrieve/") + (engine ? "engine" : "sftp")].push_back(seconds);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kRetrieveSize));
}

void Send(benchmark::State& state, bool engine) {
    Fixture& fixture = TheFixture();
    const fs::path source = fixture.local / "send.bin";
    for (auto _ : state) {
        fixture.server->PutFile("sent.bin", "");
        const auto start = Clock::now();
        bool ok;
        if (engine) {
            const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
            // Passes on read's own result: the byte count, 0 at end of file or -1 on error, hence
            // the signed return type.
            CSftpSend send(fixture.server->PathOf("sent.bin").string(), 0,
                           [fd](char* into, std::size_t capacity) -> std::ptrdiff_t {
                               return ::read(fd, into, capacity);
                           });
            ok = RunSftpOperation(*fixture.connection, send) == SftpStatus::Done;
            ::close(fd);
        } else {
            ok = RunSftpClient(fixture, "put " + source.string() + " sent.bin") == 0;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        if (!ok || !SameFile(fixture.server->PathOf("sent.bin"),
                             std::string_view(fixture.bytes).substr(0, kSendSize))) {
            state.SkipWithError("the sent copy differs");
            return;
        }
        Results()[std::string("Send/") + (engine ? "engine" : "sftp")].push_back(seconds);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSendSize));
}

// Takes a copy, so sorting leaves the caller's run order intact for pairing. Five values give
// index 2, the middle one; four also give index 2, the upper of the middle two. Empty input gives
// 0.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (auto why = CSshdServer::Unavailable(); !why.empty()) {
        std::fprintf(stderr, "sftp_bench: %s\n", why.c_str());
        return 0;
    }
    for (int round = 0; round < kRounds; ++round) {
        // The lambda captures engine by value, since it runs long after this loop variable is
        // gone.
        for (const bool engine : {true, false}) {
            const std::string who = engine ? "engine" : "sftp";
            benchmark::RegisterBenchmark(
                ("Retrieve/round:" + std::to_string(round) + "/" + who).c_str(),
                [engine](benchmark::State& state) { Retrieve(state, engine); })
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
        for (const bool engine : {true, false}) {
            const std::string who = engine ? "engine" : "sftp";
            benchmark::RegisterBenchmark(
                ("Send/round:" + std::to_string(round) + "/" + who).c_str(),
                [engine](benchmark::State& state) { Send(state, engine); })
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (const char* group : {"Retrieve", "Send"}) {
        // Indexing may insert an empty entry for a contender that never ran, but a std::map
        // insertion leaves this reference valid.
        const auto& engine = Results()[std::string(group) + "/engine"];
        const auto& sftp = Results()[std::string(group) + "/sftp"];
        // A filter can leave out one contender, and then there is nothing to compare.
        if (engine.empty() || sftp.empty())
            continue;
        std::vector<double> ratios;
        // Below 1 means the engine was faster: 0.30 s against 0.40 s gives 0.75. The median of
        // these can differ from the ratio of medians: {1, 4, 3} against {1, 2, 6} gives 1, not
        // 3/2.
        for (std::size_t i = 0; i < std::min(engine.size(), sftp.size()); ++i)
            ratios.push_back(engine[i] / sftp[i]);
        std::printf("%s: engine %.0f ms, sftp %.0f ms (medians); engine/sftp time %.2f\n", group,
                    Median(engine) * 1000, Median(sftp) * 1000, Median(ratios));
    }
    // Ends the session while its server still exists, rather than leaving both to static
    // destruction.
    TheFixture().connection.reset();
    TheFixture().server.reset();
    benchmark::Shutdown();
    return 0;
}
