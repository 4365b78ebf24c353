/*
 * Tries out the FTP servers that other tests lean on: vsftpd and pyftpdlib as real child
 * processes, and the scripted server that plays back a fixed exchange. A small blocking client
 * over raw sockets drives them, so a fault in the engine cannot hide one in a server. A test
 * starts a server, connects to its Port(), reads the greeting if there is one, and then takes one
 * reply per command. For a data transfer the test listens first, sends the PORT command for that
 * listener, accepts the server's connection and reads or writes until one side closes it. Reads
 * wait for a limited time, so a silent server fails a test instead of hanging it.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "tests/support/ftp_test_servers.h"
#include "tests/support/scripted_ftp_server.h"

#include "tests/support/loopback.h"

using namespace std::string_literals;

namespace {

// The limit for one wait, not for a whole exchange: a loop that reads again starts a new wait, so
// a peer that keeps sending small pieces can take longer in total.
constexpr int kWaitMs = 5000;

// True means that recv will not block, not that bytes are there: poll also reports a closed or
// broken connection. Callers must therefore still handle a recv result of 0 or less. False covers
// a timeout as well as a failed poll.
bool Readable(int fd) {
    pollfd wait{fd, POLLIN, 0};
    return ::poll(&wait, 1, kWaitMs) > 0;
}

// Everything a socket delivers up to its end, and the error that ended it (0 for a clean end,
// ETIMEDOUT when nothing came for a while).
struct ReadResult {
    std::string bytes;
    int error = 0;
};

// Bytes that came before an error or a timeout stay in the result, so a test can check both what
// arrived and how the connection ended.
ReadResult ReadToEnd(int fd) {
    ReadResult result;
    char buffer[4096];
    while (true) {
        if (!Readable(fd)) {
            result.error = ETIMEDOUT;
            return result;
        }
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            // recv returns 0 when the peer closed in an orderly way and does not set errno then,
            // so errno counts only for a negative result.
            result.error = n < 0 ? errno : 0;
            return result;
        }
        // Appending by count keeps NUL bytes, which the binary transfers below contain.
        result.bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

// A bare FTP client over a POSIX socket, independent of the engine.
class CPlainClient {
public:
    // A refused connection is only recorded, not reported as a failure, because
    // KillClosesOpenSessions expects one.
    explicit CPlainClient(std::uint16_t port) {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in address = Loopback(port);
        m_connected =
            ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~CPlainClient() { ::close(m_fd); }
    // The object owns its descriptor; a copy would close the same number a second time, perhaps
    // after it had been given to another socket.
    CPlainClient(const CPlainClient&) = delete;
    CPlainClient& operator=(const CPlainClient&) = delete;

    bool Connected() const { return m_connected; }
    int Fd() const { return m_fd; }

    // Without MSG_NOSIGNAL, writing to a connection the server has closed could raise SIGPIPE and
    // end the whole test program. A lost connection shows up in the next read instead.
    void Send(std::string_view bytes) { ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

    // One whole reply, multi-line ones included, with its line ends; "" when none came.
    std::string Reply() {
        std::string reply;
        // An offset into m_input. Nothing is removed from the buffer until the reply is complete,
        // so a line or a CRLF split over several recv calls is found once the rest has been
        // appended.
        std::size_t lineStart = 0;
        while (true) {
            const std::size_t end = m_input.find("\r\n", lineStart);
            if (end == std::string::npos) {
                char buffer[1024];
                if (!Readable(m_fd))
                    return "";
                const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    return "";
                m_input.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            const std::string line = m_input.substr(lineStart, end - lineStart);
            // With "220-Welcome\r\n220-Second line\r\n220 \r\n" the line starts are 0, 13 and 30.
            // The first two lines have '-' at index 3 and are passed over; the third is exactly
            // four characters long, has a space there and repeats the code at the start of the
            // buffer, so the reply is the first 36 bytes.
            lineStart = end + 2;
            // The reply ends with a line of its code and a space: "220 " after "220-" lines.
            if (line.size() >= 4 && line[3] == ' ' && m_input.compare(0, 3, line, 0, 3) == 0) {
                reply = m_input.substr(0, lineStart);
                // Only this reply is removed. Later ones may have come in the same recv, such as a
                // 226 right behind a 150, and wait here for the next call.
                m_input.erase(0, lineStart);
                return reply;
            }
        }
    }
    // Returns the oldest unread reply, so the greeting has to be read before the first command;
    // otherwise each result would belong to the step before it.
    std::string Command(std::string_view line) {
        Send(std::string(line) + "\r\n");
        return Reply();
    }
    // "USER", then "PASS" when asked for; the last reply.
    std::string Login(const std::string& user, const std::string& password) {
        std::string reply = Command("USER " + user);
        // A server that accepts the user at once answers 230, and no PASS is sent then.
        if (reply.starts_with("331"))
            reply = Command("PASS " + password);
        return reply;
    }

private:
    int m_fd = -1;
    bool m_connected = false;
    // Received but not yet returned by Reply(). Reading directly from Fd() bypasses this buffer,
    // so bytes already held here would be missing from such a read.
    std::string m_input;
};

// The client's side of an active-mode data connection: a listening socket on 127.0.0.1.
class CDataListener {
public:
    // The socket listens as soon as the object exists, so the server may connect before Accept()
    // is called: the kernel completes the connection and queues it.
    CDataListener() {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // Port 0 lets the kernel pick a free port; getsockname then tells which one it was.
        sockaddr_in address = Loopback(0);
        socklen_t length = sizeof address;
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_fd, 1);
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~CDataListener() { ::close(m_fd); }
    CDataListener(const CDataListener&) = delete;
    CDataListener& operator=(const CDataListener&) = delete;

    // PORT carries the port as two decimal bytes, the high one first: 50000 becomes "195,80",
    // since 195 * 256 + 80 = 50000.
    std::string PortCommand() const {
        return "PORT 127,0,0,1," + std::to_string(m_port / 256) + "," +
               std::to_string(m_port % 256);
    }
    // The server's data connection, or -1 when none came.
    int Accept() const { return Readable(m_fd) ? ::accept(m_fd, nullptr, nullptr) : -1; }

private:
    int m_fd = -1;
    std::uint16_t m_port = 0;
};

// ---- vsftpd and pyftpdlib ----------------------------------------------------------------

enum class ServerKind { Vsftpd, PyftpdlibAnonymous, PyftpdlibUser };

// Within this unnamed namespace ServerKind means the enum above, which hides the struct of the
// same name from the header.
std::string Unavailable(ServerKind kind) {
    return kind == ServerKind::Vsftpd ? CVsftpdServer::Unavailable()
                                      : CPyftpdlibServer::Unavailable();
}

std::unique_ptr<CFtpTestServer> StartServer(ServerKind kind) {
    switch (kind) {
    case ServerKind::Vsftpd:
        return std::make_unique<CVsftpdServer>();
    case ServerKind::PyftpdlibAnonymous:
        return std::make_unique<CPyftpdlibServer>();
    case ServerKind::PyftpdlibUser:
        // The values are positional: user, password, banner. Reordering the fields of
        // PyftpdlibOptions would silently change their meaning here.
        return std::make_unique<CPyftpdlibServer>(PyftpdlibOptions{"tester", "s3cret", ""});
    }
    // The switch returns for all three enumerators, so only a value outside the enum gets here.
    return nullptr;
}

class RealServer : public ::testing::TestWithParam<ServerKind> {
protected:
    // When SetUp skips, googletest does not run the test body, so the tests can use server without
    // checking it for null.
    void SetUp() override {
        if (std::string why = Unavailable(GetParam()); !why.empty())
            GTEST_SKIP() << why;
        server = StartServer(GetParam());
    }

    // Created anew for each test, so files changed or a server killed in one test do not affect
    // the next.
    std::unique_ptr<CFtpTestServer> server;
};

TEST_P(RealServer, GreetsAndLogsIn) {
    CPlainClient client(server->Port());
    ASSERT_TRUE(client.Connected());
    EXPECT_TRUE(client.Reply().starts_with("220")) << server->Log();
    EXPECT_TRUE(client.Login(server->User(), server->Password()).starts_with("230"))
        << server->Log();
}

// What the engine's tests rely on: PORT to 127.0.0.1 works both ways, and the client may
// overwrite, rename and delete in the writable folder, including files a test put there.
TEST_P(RealServer, TransfersInActiveModeAndChangesTheWritableFolder) {
    // The s suffix keeps the length, so the NUL does not cut the string short. CRLF, NUL and 0xff
    // are bytes that text conversion or C string handling would damage.
    const std::string binary = "line\r\nnul\0\xff end"s;
    server->PutFile("/pub/data.bin", binary);
    const std::string upload = server->WritableFolder().remote;
    server->PutFile(upload + "/old.txt", "old");
    server->PutFile(upload + "/doomed.txt", "x");

    CPlainClient client(server->Port());
    ASSERT_TRUE(client.Reply().starts_with("220"));
    ASSERT_TRUE(client.Login(server->User(), server->Password()).starts_with("230"));
    // Binary type: in ASCII type a server may convert line ends, and the bytes would no longer
    // compare equal.
    ASSERT_TRUE(client.Command("TYPE I").starts_with("200"));

    {
        CDataListener data;
        ASSERT_TRUE(client.Command(data.PortCommand()).starts_with("200")) << server->Log();
        // 150, or 125 from pyftpdlib, which connects at PORT already.
        ASSERT_EQ(client.Command("RETR /pub/data.bin")[0], '1') << server->Log();
        // The connection may have been queued since PORT or may come only now; Accept() handles
        // both. The test owns the returned descriptor and closes it.
        const int connection = data.Accept();
        ASSERT_GE(connection, 0);
        // In stream mode the end of the file is the server closing the data connection, hence the
        // read to the end.
        EXPECT_EQ(ReadToEnd(connection).bytes, binary);
        ::close(connection);
        EXPECT_TRUE(client.Reply().starts_with("226")) << server->Log();
    }
    {
        CDataListener data;
        ASSERT_TRUE(client.Command(data.PortCommand()).starts_with("200"));
        ASSERT_EQ(client.Command("STOR " + upload + "/old.txt")[0], '1') << server->Log();
        const int connection = data.Accept();
        ASSERT_GE(connection, 0);
        ::send(connection, "new", 3, MSG_NOSIGNAL);
        ::close(connection);
        // For an upload it is the client's close that marks the end of the file, so it must come
        // before this wait. The 226 in turn must come before the file is read from disk.
        EXPECT_TRUE(client.Reply().starts_with("226")) << server->Log();
        EXPECT_EQ(server->ReadFile(upload + "/old.txt"), "new");
    }
    // RNTO has to follow RNFR directly; 350 says that the server waits for the second half of the
    // rename.
    EXPECT_TRUE(client.Command("RNFR " + upload + "/old.txt").starts_with("350"));
    EXPECT_TRUE(client.Command("RNTO " + upload + "/renamed.txt").starts_with("250"));
    EXPECT_TRUE(client.Command("DELE " + upload + "/doomed.txt").starts_with("250"));
    EXPECT_TRUE(client.Command("MKD " + upload + "/made").starts_with("257"));
    // The results are checked on disk, independently of what the server replied.
    EXPECT_FALSE(server->Exists(upload + "/old.txt"));
    EXPECT_EQ(server->ReadFile(upload + "/renamed.txt"), "new");
    EXPECT_FALSE(server->Exists(upload + "/doomed.txt"));
    EXPECT_TRUE(std::filesystem::is_directory(server->LocalPath(upload + "/made")));
}

TEST_P(RealServer, KillClosesOpenSessions) {
    CPlainClient client(server->Port());
    ASSERT_TRUE(client.Reply().starts_with("220"));
    ASSERT_TRUE(client.Login(server->User(), server->Password()).starts_with("230"));
    server->Kill();
    // A clean end and a reset are both accepted; the test fails only if the connection is still
    // open and silent after the wait.
    EXPECT_NE(ReadToEnd(client.Fd()).error, ETIMEDOUT);
    EXPECT_FALSE(CPlainClient(server->Port()).Connected());
}

// With the empty prefix the tests are named like RealServer.GreetsAndLogsIn/Vsftpd. The names
// returned below must be unique and limited to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(, RealServer,
                         ::testing::Values(ServerKind::Vsftpd, ServerKind::PyftpdlibAnonymous,
                                           ServerKind::PyftpdlibUser),
                         [](const auto& info) {
                             switch (info.param) {
                             case ServerKind::Vsftpd:
                                 return "Vsftpd";
                             case ServerKind::PyftpdlibAnonymous:
                                 return "PyftpdlibAnonymous";
                             default:
                                 return "PyftpdlibUser";
                             }
                         });

TEST(Vsftpd, RefusesOtherUsersAndWritesOutsideTheUploadFolder) {
    if (std::string why = CVsftpdServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    CVsftpdServer server;
    {
        CPlainClient client(server.Port());
        ASSERT_TRUE(client.Reply().starts_with("220"));
        EXPECT_TRUE(client.Command("USER someone").starts_with("530"));
    }
    CPlainClient client(server.Port());
    ASSERT_TRUE(client.Reply().starts_with("220"));
    ASSERT_TRUE(client.Login(server.User(), server.Password()).starts_with("230"));
    // The upload folder's parent is not writable for the client, so even a logged-in session gets
    // 550.
    EXPECT_TRUE(client.Command("MKD /pub/made").starts_with("550"));
    EXPECT_FALSE(server.Exists("/pub/made"));
}

TEST(Vsftpd, MultiLineBannerAndAnonymousPassword) {
    if (std::string why = CVsftpdServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    CVsftpdServer server({.banner = "Welcome\nSecond line", .askAnonymousPassword = true});
    CPlainClient client(server.Port());
    EXPECT_EQ(client.Reply(), "220-Welcome\r\n220-Second line\r\n220 \r\n");
    EXPECT_TRUE(client.Command("USER anonymous").starts_with("331"));
    EXPECT_TRUE(client.Command("PASS anything@").starts_with("230"));
}

TEST(Pyftpdlib, RefusesWrongLoginsAndGreetsWithItsBanner) {
    if (std::string why = CPyftpdlibServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    CPyftpdlibServer server({.user = "tester", .password = "s3cret", .banner = "Hello\nThere"});
    CPlainClient client(server.Port());
    EXPECT_EQ(client.Reply(), "220-Hello\r\n220 There\r\n");
    // The server allows at most 3 failed logins per connection, so the two wrong ones here still
    // leave the session open for the right one.
    EXPECT_TRUE(client.Login("tester", "wrong").starts_with("530"));
    EXPECT_TRUE(client.Login("anonymous", "x@").starts_with("530"));
    EXPECT_TRUE(client.Login("tester", "s3cret").starts_with("230"));
}

// ---- scripted server ---------------------------------------------------------------------

// Reads until n bytes came or the connection ended.
std::string ReadBytes(int fd, std::size_t n) {
    // Unlike Reply() this needs no line end, and unlike ReadToEnd() no closed connection. The
    // result is shorter than n after a timeout or an early end, and may be longer, since recv
    // takes whatever is there up to the buffer size.
    std::string bytes;
    char buffer[256];
    while (bytes.size() < n && Readable(fd)) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

TEST(ScriptedFtpServer, SendsExactBytesAndRecordsCommands) {
    // The cuts fall inside the second reply code ("22" and "0 ok") and before its CRLF, and the
    // middle piece holds a NUL and 0xff, so the comparison shows that nothing is added, dropped or
    // converted.
    const std::string pieces[] = {"220-first\r\n22", "0 ok\0\xff"s, "\r\n"};
    CScriptedFtpServer server(CFtpScript()
                                  .SendPieces({pieces[0], pieces[1], pieces[2]})
                                  .Expect("USER")
                                  .Send("331 no line end")
                                  .Expect("PASS")
                                  .Expect("NOOP")
                                  .Close());
    CPlainClient client(server.Port());
    const std::string all = pieces[0] + pieces[1] + pieces[2];
    EXPECT_EQ(ReadBytes(client.Fd(), all.size()), all);
    client.Send("USER me\r\n");
    EXPECT_EQ(ReadBytes(client.Fd(), 15), "331 no line end");
    // Two deliberate mistakes: QUIT comes where the script expects PASS, and NOOP ends without a
    // carriage return. Both are still recorded as commands, each gives one failure, and the script
    // goes on to its Close().
    client.Send("QUIT\r\nNOOP\n");
    EXPECT_EQ(ReadToEnd(client.Fd()).error, 0);
    // Wait for the script to finish before reading its records, so that they are complete.
    ASSERT_TRUE(server.WaitUntilDone());
    EXPECT_EQ(server.Commands(), (std::vector<std::string>{"USER me", "QUIT", "NOOP"}));
    const auto failures = server.Failures();
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_NE(failures[0].find("\"QUIT\""), std::string::npos) << failures[0];
    EXPECT_NE(failures[1].find("CRLF"), std::string::npos) << failures[1];
}

TEST(ScriptedFtpServer, ServesConnectionsInTurn) {
    // Close() ends the first connection; the steps after it are played to the next client.
    CScriptedFtpServer server(CFtpScript().Send("421 Busy\r\n").Close().Send("220 Ready\r\n"));
    {
        CPlainClient first(server.Port());
        EXPECT_EQ(first.Reply(), "421 Busy\r\n");
        EXPECT_EQ(ReadToEnd(first.Fd()).error, 0);
    }
    CPlainClient second(server.Port());
    EXPECT_EQ(second.Reply(), "220 Ready\r\n");
    EXPECT_TRUE(server.Failures().empty());
}

TEST(ScriptedFtpServer, HoldRecordsWhatComesAndEndsWithTheServer) {
    // Held by pointer so that the test can destroy the server while the client is still connected.
    auto server = std::make_unique<CScriptedFtpServer>(CFtpScript().Hold());
    CPlainClient client(server->Port());
    client.Send("ABOR\r\n");
    EXPECT_TRUE(server->WaitForCommand("ABOR"));
    // Hold() does not finish by itself, so this wait runs its full length; it is kept short for
    // that reason.
    EXPECT_FALSE(server->WaitUntilDone(std::chrono::milliseconds(50)));
    server.reset();
    const ReadResult end = ReadToEnd(client.Fd());
    EXPECT_EQ(end.bytes, "");
    EXPECT_NE(end.error, ETIMEDOUT);
}

struct DataCase {
    const char* name;
    // Passed to the server and to substr alike: 3 of "abcdef" gives "abc", and npos gives the
    // whole string.
    std::size_t cutAfter;
    DataEnd end;
    int error; // how the client's read of the data connection ends
};

class ScriptedDownload : public ::testing::TestWithParam<DataCase> {};

TEST_P(ScriptedDownload, EndsTheDataConnectionAsTold) {
    const DataCase& c = GetParam();
    const std::string payload = "abcdef";
    CScriptedFtpServer server(CFtpScript()
                                  .Expect("PORT")
                                  .Send("200 PORT ok\r\n")
                                  .AcceptPortAndSend(payload, c.cutAfter, c.end)
                                  .Send("226 Done\r\n"));
    CPlainClient client(server.Port());
    CDataListener data;
    EXPECT_EQ(client.Command(data.PortCommand()), "200 PORT ok\r\n");
    const int connection = data.Accept();
    ASSERT_GE(connection, 0);
    const ReadResult result = ReadToEnd(connection);
    ::close(connection);
    EXPECT_EQ(result.error, c.error);
    const std::string expected = payload.substr(0, c.cutAfter);
    // A reset may overtake the bytes before it.
    if (c.end == DataEnd::Reset)
        EXPECT_TRUE(expected.starts_with(result.bytes)) << result.bytes;
    else
        EXPECT_EQ(result.bytes, expected);
    // The control connection goes on with the script even when the data connection was cut or
    // reset.
    EXPECT_EQ(client.Reply(), "226 Done\r\n");
    EXPECT_TRUE(server.Failures().empty());
}

// Cut ends as cleanly as Whole, with error 0; only the bytes differ. Reset is the case in which
// the read itself fails.
INSTANTIATE_TEST_SUITE_P(, ScriptedDownload,
                         ::testing::Values(DataCase{"Whole", std::string::npos, DataEnd::Close, 0},
                                           DataCase{"Cut", 3, DataEnd::Close, 0},
                                           DataCase{"Reset", 3, DataEnd::Reset, ECONNRESET}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScriptedFtpServer, ReceivesAnUpload) {
    CScriptedFtpServer server(CFtpScript()
                                  .Expect("PORT")
                                  .Send("200 PORT ok\r\n")
                                  .AcceptPortAndReceive()
                                  .Send("226 Done\r\n"));
    CPlainClient client(server.Port());
    CDataListener data;
    EXPECT_EQ(client.Command(data.PortCommand()), "200 PORT ok\r\n");
    const int connection = data.Accept();
    ASSERT_GE(connection, 0);
    ::send(connection, "up\0load", 7, MSG_NOSIGNAL);
    ::close(connection);
    EXPECT_EQ(client.Reply(), "226 Done\r\n");
    // The send above passes its length, 7, so the NUL travels too; the s suffix keeps it in the
    // expected value.
    EXPECT_EQ(server.Received(), std::vector<std::string>{"up\0load"s});
}

TEST(ScriptedFtpServer, ConnectsNowhereButLoopback) {
    CScriptedFtpServer server(
        CFtpScript().Expect("PORT").AcceptPortAndSend("x").Send("425 No data connection\r\n"));
    CPlainClient client(server.Port());
    EXPECT_EQ(client.Command("PORT 10,0,0,1,4,1"), "425 No data connection\r\n");
    const auto failures = server.Failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("127.0.0.1"), std::string::npos) << failures[0];
}

} // namespace
