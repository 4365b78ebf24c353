// Bulk transfer speed over 127.0.0.1 from and to a real vsftpd, with curl and lftp run against
// the same server beside the engine:
//
//   build/dev/bench/transfer_bench [--benchmark_filter=REGEX]
//
//   Retrieve/round:R/{engine,curl,lftp}   a 1 GiB file into a local file, everyone in active
//                                         mode (PORT)
//   Send/round:R/{engine,curl,lftp}       a 100 MiB local file into the writable folder, active
//   PassiveRetrieve/round:R/{engine-passive,engine-active,curl,lftp}
//   PassiveSend/round:R/{engine-passive,engine-active,curl,lftp}
//                                         the same in passive mode (PASV or EPSV), the peers'
//                                         default, with the engine in active mode beside them
//   TlsRetrieve/round:R/{engine,curl,lftp} the retrieve, passive, over explicit FTPS (AUTH
//   TlsSend/round:R/{engine,curl,lftp}     TLS, PROT P) from a vsftpd that requires it, with a
//                                         self-signed certificate the bench makes (openssl):
//                                         the peers trust it as their CA file, the engine by
//                                         its fingerprint as an accepted certificate
//   BufferSize/round:R/N                  the engine's retrieve with N bytes per read and
//                                         write (CftpCommThread::Options::fileBuffer), active
//
//   The plain groups: --benchmark_filter='^(Passive)?(Retrieve|Send)/'
//
// Each row is one run. The contenders of a group take turns, round after round, and the
// summary after the table gives each one's median and its ratios to the others, taken round by
// round: on a shared machine the speed drifts by more than the gaps being measured.
//
// Beside each speed, the CPU time the run took: for the engine this process's (every thread:
// the comms thread moves the data), for curl and lftp the waited-for child's; the server's
// share is the same for everyone and left out. The summary gives the median and the engine's
// ratio to each peer, round by round, as for the speed.
//
// Every figure is wall time measured by hand (UseManualTime): for the engine from posting the
// request to its reply, PORT, TYPE and RETR or STOR included; for curl and lftp the whole
// process, so their start and login (a few milliseconds) are in it. Each destination is deleted
// before each run, so every run writes a new file into fresh pages of the page cache and the
// disk holds at most one copy at a time. The files the server reads are synced once at the
// start, so no writeback of theirs falls inside a run. After each run the copy is checked: its
// size, and a sample of blocks compared with the original. Needs root (vsftpd), curl, lftp,
// openssl (TLS groups) and about 1.2 GiB free in the temporary folder; takes a few minutes on
// an idle machine.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/run_quietly.h"
#include "common/tls_mode.h"
#include "engine/comm_message.h"
#include "tests/support/comms_session.h"
#include "tests/support/ftp_test_servers.h"
#include "tests/support/temp_dir.h"
#include "tests/support/transfer_requests.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::int64_t kRetrieveSize = std::int64_t{1} << 30;
constexpr std::int64_t kSendSize = std::int64_t{100} << 20;
constexpr const char* kRetrieveRemote = "/pub/big.bin";
constexpr const char* kSendName = "x.bin";
// Runs per contender; the summary takes their median.
constexpr int kRounds = 5;
// A transfer that takes longer than this is a broken one.
constexpr std::chrono::seconds kTransferLimit{120};
constexpr double kMegabyte = 1e6;

// The server, the files it serves and the folder the local copies go to, made on first use
// and removed at the end of main(); the server lives on the main thread, where every
// benchmark here runs.
struct Bench {
    std::unique_ptr<CVsftpdServer> server;
    std::unique_ptr<CTempDir> local;
    fs::path sendSource;
    // The FTPS server, made on first use, serving its own copy of the 1 GiB file.
    std::unique_ptr<CVsftpdServer> tlsServer;
    fs::path certificate;    // PEM, also the CA file the peers trust
    std::string fingerprint; // SHA-256, "AB:CD:..."
};
std::unique_ptr<Bench> g_bench;
std::string g_benchError;
std::string g_tlsError;

// Fills a file with bytes that differ from block to block, so a misplaced block shows, and
// syncs it. Throws on failure.
void WritePatternFile(const fs::path& path, std::int64_t size) {
    constexpr std::size_t kBlock = 1 << 20;
    std::vector<std::uint64_t> block(kBlock / sizeof(std::uint64_t));
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    for (std::uint64_t& word : block) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        word = state;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), "open " + path.string());
    for (std::int64_t done = 0; done < size; done += kBlock) {
        block[0] = static_cast<std::uint64_t>(done);
        const std::size_t length =
            static_cast<std::size_t>(std::min<std::int64_t>(kBlock, size - done));
        if (::write(fd, block.data(), length) != static_cast<ssize_t>(length)) {
            ::close(fd);
            throw std::system_error(errno, std::generic_category(), "write " + path.string());
        }
    }
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced)
        throw std::system_error(errno, std::generic_category(), "fsync " + path.string());
}

// Runs a shell command; its output, or empty when it failed.
std::string CommandOutput(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return output;
    char buffer[512];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    return ::pclose(pipe) == 0 ? output : std::string();
}

// A self-signed certificate for 127.0.0.1, its key and its SHA-256 fingerprint. Throws when
// openssl fails.
void MakeCertificate(Bench& bench) {
    const fs::path folder = bench.local->Path();
    bench.certificate = folder / "bench-cert.pem";
    const std::string made =
        CommandOutput("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
                      "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
                      (folder / "bench-key.pem").string() + "' -out '" +
                      bench.certificate.string() + "' 2>&1 && echo made");
    // "sha256 Fingerprint=AB:CD:..." (or "SHA256 Fingerprint=", by version)
    const std::string fingerprint = CommandOutput("openssl x509 -noout -fingerprint -sha256 -in '" +
                                                  bench.certificate.string() + "'");
    const std::size_t equals = fingerprint.find('=');
    if (made.empty() || equals == std::string::npos)
        throw std::runtime_error("openssl could not make the bench's certificate");
    bench.fingerprint = fingerprint.substr(equals + 1);
    while (!bench.fingerprint.empty() &&
           std::isspace(static_cast<unsigned char>(bench.fingerprint.back())))
        bench.fingerprint.pop_back();
}

Bench* GetBench(benchmark::State& state) {
    if (!g_bench && g_benchError.empty()) {
        if (std::string why = CVsftpdServer::Unavailable(); !why.empty()) {
            g_benchError = why;
        } else {
            try {
                auto bench = std::make_unique<Bench>();
                bench->server = std::make_unique<CVsftpdServer>();
                bench->local = std::make_unique<CTempDir>();
                WritePatternFile(bench->server->LocalPath(kRetrieveRemote), kRetrieveSize);
                bench->sendSource = bench->local->Path() / "send-source.bin";
                WritePatternFile(bench->sendSource, kSendSize);
                g_bench = std::move(bench);
            } catch (const std::exception& error) {
                g_benchError = error.what();
            }
        }
    }
    if (!g_bench)
        state.SkipWithError(g_benchError.c_str());
    return g_bench.get();
}

// The bench with its FTPS server, or null with the benchmark skipped.
Bench* GetTlsBench(benchmark::State& state) {
    Bench* bench = GetBench(state);
    if (bench == nullptr)
        return nullptr;
    if (!bench->tlsServer && g_tlsError.empty()) {
        try {
            MakeCertificate(*bench);
            VsftpdOptions options;
            options.tls = {bench->certificate.string(),
                           (bench->local->Path() / "bench-key.pem").string(), true};
            auto server = std::make_unique<CVsftpdServer>(options);
            // The plain server's file, without a second GiB on the disk when they share one.
            std::error_code linkError;
            fs::create_hard_link(bench->server->LocalPath(kRetrieveRemote),
                                 server->LocalPath(kRetrieveRemote), linkError);
            if (linkError)
                WritePatternFile(server->LocalPath(kRetrieveRemote), kRetrieveSize);
            bench->tlsServer = std::move(server);
        } catch (const std::exception& error) {
            g_tlsError = error.what();
        }
    }
    if (!bench->tlsServer) {
        state.SkipWithError(g_tlsError.c_str());
        return nullptr;
    }
    return bench;
}

// Whether `copy` is `size` bytes long and holds the same bytes as `original` in a sample of
// 4 KiB blocks spread over the file, the first and last included.
bool SameFile(const fs::path& copy, const fs::path& original, std::int64_t size) {
    std::error_code error;
    if (fs::file_size(copy, error) != static_cast<std::uintmax_t>(size) || error)
        return false;
    const int a = ::open(copy.c_str(), O_RDONLY | O_CLOEXEC);
    const int b = ::open(original.c_str(), O_RDONLY | O_CLOEXEC);
    bool same = a >= 0 && b >= 0;
    constexpr int kSamples = 33;
    constexpr std::int64_t kSample = 4096;
    std::array<char, kSample> left{}, right{};
    for (int i = 0; same && i < kSamples; ++i) {
        const std::int64_t offset = (size - kSample) / (kSamples - 1) * i;
        same = ::pread(a, left.data(), kSample, offset) == kSample &&
               ::pread(b, right.data(), kSample, offset) == kSample && left == right;
    }
    if (a >= 0)
        ::close(a);
    if (b >= 0)
        ::close(b);
    return same;
}

void RemoveIfThere(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

double Median(std::vector<double> samples) {
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const std::size_t middle = samples.size() / 2;
    return samples.size() % 2 ? samples[middle] : (samples[middle - 1] + samples[middle]) / 2;
}

// Gives the session's comms thread the FTPS server, TLS required and the bench's certificate
// accepted by its fingerprint, as the document does for a server with those choices.
void SetTlsServer(CCommsSession& session, const Bench& bench, DataMode mode) {
    CommMessage* message = CommMessage::Create();
    message->Init(session.Thread().Queue(), 0, MsgSetServer, 0, nullptr);
    message->AddText(ItemArg1, "127.0.0.1");
    message->AddText(ItemArg2, bench.tlsServer->User());
    message->AddText(ItemArg3, bench.tlsServer->Password());
    message->AddU32(ItemPort, bench.tlsServer->Port());
    message->AddU32(ItemDataMode, static_cast<std::uint32_t>(mode));
    message->AddU32(ItemTlsMode, static_cast<std::uint32_t>(TlsMode::Require));
    message->AddText(ItemAcceptedCertificate, bench.fingerprint);
    message->AddU32(ItemCanAsk, 0);
    message->Post();
}

// A comms session logged in to the bench server (the FTPS one with `tls`), in the writable
// folder (where a send's bare remote name lands), or null with the benchmark skipped.
std::unique_ptr<CCommsSession> LoggedInSession(benchmark::State& state, const Bench& bench,
                                               std::size_t fileBuffer, DataMode mode, bool tls) {
    auto session = std::make_unique<CCommsSession>(SystemResolveAll, fileBuffer);
    if (tls)
        SetTlsServer(*session, bench, mode);
    else
        session->SetServer("127.0.0.1", bench.server->User(), bench.server->Password(),
                           bench.server->Port(), mode);
    CommMessage* reply = session->Run(MsgConnect);
    ErrorPair error = CCommsSession::Error(reply);
    CCommsSession::Done(reply);
    if (reply == nullptr || error != ErrorPair(0, 0)) {
        state.SkipWithError("the login to vsftpd failed");
        return nullptr;
    }
    CCommsSession::Listing listing = session->Refresh(bench.server->WritableFolder().remote);
    error = CCommsSession::Error(listing.reply);
    CCommsSession::Done(listing.reply);
    if (listing.reply == nullptr || error != ErrorPair(0, 0)) {
        state.SkipWithError("the refresh of the writable folder failed");
        return nullptr;
    }
    return session;
}

// Posts a retrieve or send and waits for its reply; the time taken, or a negative duration
// when it failed.
Clock::duration RunTransfer(CCommsSession& session, std::uint8_t kind, const TransferRecord& record,
                            const std::string& remote, const std::string& local) {
    const auto start = Clock::now();
    session.PostTransfer(kind, kind + 1, record, remote, local);
    CommMessage* reply = session.NextReply(kTransferLimit);
    const auto elapsed = Clock::now() - start;
    const bool ok = reply != nullptr && CCommsSession::Error(reply) == ErrorPair(0, 0);
    CCommsSession::Done(reply);
    return ok ? elapsed : Clock::duration(-1);
}

std::string ServerUrl(const CFtpTestServer& server) {
    return "ftp://127.0.0.1:" + std::to_string(server.Port());
}

enum class Client { Engine, Curl, Lftp };

// One contender of a group: a client, its data connections (the peers' passive mode is their
// default) and for the engine the size of its file buffer.
struct Contender {
    std::string name;
    Client client;
    DataMode mode = DataMode::Active;
    std::size_t fileBuffer = CftpCommThread::Options{}.fileBuffer;
};

// Contenders that move the same file the same way; `reference`, when set, is the one the
// others are compared with in the summary, and otherwise the engine is compared with the rest.
// `tls`: from and to the FTPS server.
struct Group {
    std::string name;
    std::string what;
    bool send = false;
    std::vector<Contender> contenders;
    std::string reference;
    bool tls = false;
};

// curl never through a proxy; in active mode PORT (not EPRT) on 127.0.0.1; over FTPS with TLS
// required for the login and the data, the bench's certificate its only CA.
std::vector<std::string> CurlCommand(const Bench& bench, const Contender& contender, bool tls) {
    const CFtpTestServer& server = tls ? *bench.tlsServer : *bench.server;
    std::vector<std::string> command = {"curl", "-s",     "--noproxy",
                                        "*",    "--user", server.User() + ":" + server.Password()};
    if (contender.mode == DataMode::Active)
        command.insert(command.end(), {"--disable-eprt", "-P", "127.0.0.1"});
    if (tls)
        command.insert(command.end(), {"--ssl-reqd", "--cacert", bench.certificate.string()});
    return command;
}

// lftp; a failed connection ends the run instead of being retried. Over FTPS, TLS is forced
// for the login (anonymous too, which lftp leaves plain by default) and the data, and the
// certificate checked against the bench's as CA.
std::vector<std::string> LftpCommand(const Bench& bench, const Contender& contender, bool tls,
                                     const std::string& transfer) {
    const CFtpTestServer& server = tls ? *bench.tlsServer : *bench.server;
    std::string settings = "set xfer:clobber on; set net:max-retries 1; ";
    settings += contender.mode == DataMode::Active ? "set ftp:passive-mode off; "
                                                   : "set ftp:passive-mode on; ";
    if (tls)
        settings += "set ftp:ssl-force true; set ftp:ssl-allow-anonymous true; "
                    "set ftp:ssl-protect-data true; "
                    "set ssl:verify-certificate true; set ssl:ca-file " +
                    bench.certificate.string() + "; ";
    return {"lftp", "-c", settings + "open " + ServerUrl(server) + "; " + transfer};
}

// MB/s and CPU milliseconds of each run: group, then round, then contender.
std::map<std::string, std::map<int, std::map<std::string, double>>> g_rates;
std::map<std::string, std::map<int, std::map<std::string, double>>> g_cpuMs;

// CPU time of this process (all its threads) or of its waited-for children, in ms.
double CpuMs(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// One run of one contender, checked afterwards.
void RunOnce(benchmark::State& state, const Group& group, const Contender& contender, int round) {
    Bench* bench = group.tls ? GetTlsBench(state) : GetBench(state);
    if (bench == nullptr)
        return;
    const CFtpTestServer& server = group.tls ? *bench->tlsServer : *bench->server;
    const std::int64_t size = group.send ? kSendSize : kRetrieveSize;
    const std::string remotePath =
        group.send ? server.WritableFolder().remote + "/" + kSendName : kRetrieveRemote;
    const fs::path source = group.send ? bench->sendSource : server.LocalPath(remotePath);
    const fs::path destination =
        group.send ? server.LocalPath(remotePath) : bench->local->Path() / "retrieved.bin";

    std::unique_ptr<CCommsSession> session;
    if (contender.client == Client::Engine) {
        session = LoggedInSession(state, *bench, contender.fileBuffer, contender.mode, group.tls);
        if (!session)
            return;
    }
    for (auto _ : state) {
        RemoveIfThere(destination);
        const int cpuOf = contender.client == Client::Engine ? RUSAGE_SELF : RUSAGE_CHILDREN;
        const double cpuAtStart = CpuMs(cpuOf);
        Clock::duration elapsed{};
        switch (contender.client) {
        case Client::Engine:
            elapsed =
                group.send
                    ? RunTransfer(*session, MsgSend, SendRecord('I'), kSendName, source.string())
                    : RunTransfer(*session, MsgRetrieve,
                                  RetrieveRecord('I', false, static_cast<std::int32_t>(size)),
                                  remotePath, destination.string());
            break;
        case Client::Curl: {
            std::vector<std::string> command = CurlCommand(*bench, contender, group.tls);
            if (group.send)
                command.insert(command.end(), {"-T", source.string()});
            else
                command.insert(command.end(), {"-o", destination.string()});
            command.push_back(ServerUrl(server) + remotePath);
            elapsed = RunQuietly(command);
            break;
        }
        case Client::Lftp:
            elapsed = RunQuietly(
                LftpCommand(*bench, contender, group.tls,
                            group.send ? "put " + source.string() + " -o " + remotePath
                                       : "get " + remotePath + " -o " + destination.string()));
            break;
        }
        const double cpuMs = CpuMs(cpuOf) - cpuAtStart;
        if (elapsed.count() < 0) {
            state.SkipWithError("the transfer failed (or the client is not installed)");
            break;
        }
        if (!SameFile(destination, source, size)) {
            state.SkipWithError("the copy differs from the original");
            break;
        }
        const double seconds = std::chrono::duration<double>(elapsed).count();
        const double rate = static_cast<double>(size) / kMegabyte / seconds;
        state.SetIterationTime(seconds);
        state.SetBytesProcessed(size);
        state.counters["MBps"] = rate;
        state.counters["cpu_ms"] = cpuMs;
        g_rates[group.name][round][contender.name] = rate;
        g_cpuMs[group.name][round][contender.name] = cpuMs;
    }
    // Nothing big stays behind between runs.
    RemoveIfThere(destination);
}

std::vector<Group> Groups() {
    const std::size_t defaultBuffer = CftpCommThread::Options{}.fileBuffer;
    constexpr DataMode kActive = DataMode::Active;
    constexpr DataMode kPassive = DataMode::Passive;
    const std::vector<Contender> active = {
        {"engine", Client::Engine, kActive},
        {"curl", Client::Curl, kActive},
        {"lftp", Client::Lftp, kActive},
    };
    const std::vector<Contender> passive = {
        {"engine-passive", Client::Engine, kPassive},
        {"engine-active", Client::Engine, kActive},
        {"curl", Client::Curl, kPassive},
        {"lftp", Client::Lftp, kPassive},
    };
    const std::vector<Contender> tls = {{"engine", Client::Engine, kPassive},
                                        {"curl", Client::Curl, kPassive},
                                        {"lftp", Client::Lftp, kPassive}};
    std::vector<Group> groups = {
        {"Retrieve", "1 GiB from vsftpd into a local file, active mode", false, active, ""},
        {"Send", "100 MiB local file into vsftpd's writable folder, active mode", true, active, ""},
        {"PassiveRetrieve", "1 GiB from vsftpd into a local file, passive mode", false, passive,
         ""},
        {"PassiveSend", "100 MiB local file into vsftpd's writable folder, passive mode", true,
         passive, ""},
        {"TlsRetrieve", "1 GiB over FTPS (TLS required), passive mode", false, tls, "", true},
        {"TlsSend", "100 MiB over FTPS (TLS required), passive mode", true, tls, "", true},
        {"BufferSize",
         "the engine's 1 GiB retrieve by bytes per read and write, active mode",
         false,
         {},
         std::to_string(defaultBuffer)},
    };
    for (const std::size_t size :
         {std::size_t{4096}, std::size_t{64} << 10, std::size_t{256} << 10, std::size_t{1} << 20})
        groups.back().contenders.push_back({std::to_string(size), Client::Engine, kActive, size});
    return groups;
}

// Registers one benchmark per run, in rounds: every contender of a group runs once per round,
// each round starting with the next one, so a slow spell of the machine or the run before
// weighs on all of them alike rather than on whichever happens to run at that time.
void RegisterRuns(const std::vector<Group>& groups) {
    for (const Group& group : groups) {
        const int count = static_cast<int>(group.contenders.size());
        for (int round = 1; round <= kRounds; ++round)
            for (int i = 0; i < count; ++i) {
                const Contender& contender = group.contenders[(i + round - 1) % count];
                const std::string name =
                    group.name + "/round:" + std::to_string(round) + "/" + contender.name;
                benchmark::RegisterBenchmark(name.c_str(),
                                             [&group, &contender, round](benchmark::State& state) {
                                                 RunOnce(state, group, contender, round);
                                             })
                    ->UseManualTime()
                    ->Iterations(1)
                    ->Unit(benchmark::kMillisecond);
            }
    }
}

// The median over rounds of `ours` / `theirs`: pairs from the same round saw the same machine.
double RatioOfRounds(const std::map<int, std::map<std::string, double>>& rounds,
                     const std::string& ours, const std::string& theirs) {
    std::vector<double> ratios;
    for (const auto& [round, byContender] : rounds) {
        const auto a = byContender.find(ours);
        const auto b = byContender.find(theirs);
        if (a != byContender.end() && b != byContender.end() && b->second > 0)
            ratios.push_back(a->second / b->second);
    }
    return ratios.empty() ? 0 : Median(ratios);
}

// One figure of each run of `contender`, over the rounds.
std::vector<double> Samples(const std::map<int, std::map<std::string, double>>& rounds,
                            const std::string& contender) {
    std::vector<double> samples;
    for (const auto& [round, byContender] : rounds)
        if (const auto found = byContender.find(contender); found != byContender.end())
            samples.push_back(found->second);
    return samples;
}

// Median MB/s and CPU time of each contender, and the median over rounds of its ratios to each
// contender it is compared with.
void PrintSummary(const std::vector<Group>& groups) {
    for (const Group& group : groups) {
        const auto rounds = g_rates.find(group.name);
        if (rounds == g_rates.end())
            continue;
        const auto& cpu = g_cpuMs[group.name];
        std::printf("\n%s: %s. MB/s (10^6 bytes), median of the rounds run; ratio = median of "
                    "the per-round ratios; CPU = the client's CPU seconds\n",
                    group.name.c_str(), group.what.c_str());
        for (const Contender& contender : group.contenders) {
            const std::vector<double> rates = Samples(rounds->second, contender.name);
            if (rates.empty())
                continue;
            std::printf("  %-14s %6.0f MB/s  (%4.0f-%4.0f, %zu runs)  CPU %5.2f s",
                        contender.name.c_str(), Median(rates),
                        *std::min_element(rates.begin(), rates.end()),
                        *std::max_element(rates.begin(), rates.end()), rates.size(),
                        Median(Samples(cpu, contender.name)) / 1e3);
            std::vector<std::string> others;
            if (!group.reference.empty()) {
                if (contender.name != group.reference)
                    others.push_back(group.reference);
            } else if (contender.client == Client::Engine) {
                for (const Contender& other : group.contenders)
                    if (other.name != contender.name)
                        others.push_back(other.name);
            }
            for (const std::string& other : others)
                std::printf("   %.2fx %s (CPU %.2fx)",
                            RatioOfRounds(rounds->second, contender.name, other), other.c_str(),
                            RatioOfRounds(cpu, contender.name, other));
            std::printf("\n");
        }
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    // Registered before Initialize, which reads --benchmark_filter; the groups outlive the run.
    static const std::vector<Group> groups = Groups();
    RegisterRuns(groups);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    PrintSummary(groups);
    // The servers' folders, with the 1 GiB files, and the local copies go here.
    g_bench.reset();
    benchmark::Shutdown();
    return 0;
}
