// The comms thread against a scripted server: replies and faults a real server will not give
// on demand.

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <iterator>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/comms_session.h"
#include "tests/support/loopback.h"
#include "tests/support/scripted_ftp_server.h"
#include "tests/support/temp_dir.h"

using namespace std::string_literals;

namespace {

// Each pause holds the next chunk back, so that the NUL chunk arrives as a read of its own instead
// of running into its neighbours. The s suffix on that literal matters too: a plain C string would
// end at the NUL and the bytes after it would never be sent.
TEST(CommsScripted, LoginPutsAwkwardRepliesTogether) {
    // A welcome split mid-code, a bare-code line, a chunk holding a NUL (ignored as a whole),
    // and 230 to USER, which still gets a PASS.
    CScriptedFtpServer server(CFtpScript()
                                  .SendPieces({"22", "0-First line\r\n", "220\r\n"})
                                  .Pause(std::chrono::milliseconds(100))
                                  .Send("220 junk\0ignored\r\n"s)
                                  .Pause(std::chrono::milliseconds(100))
                                  .Send("220 Last line\r\n")
                                  .Expect("USER")
                                  .Send("230 Already in\r\n")
                                  .Expect("PASS")
                                  .Send("230-Have fun\r\n230 Logged in\r\n")
                                  .NoFeatures()
                                  .Expect("DELE")
                                  .Send("250 Deleted\r\n"));
    CTempDir dir;
    CCommsSession session;
    // The test creates no logs folder itself, yet the file has to be there when it is read back
    // below.
    session.SetLogFile(true, dir.File("logs/ftp.log"));
    session.SetServer("127.0.0.1", "anonymous", "secret-word", server.Port());
    CommMessage* reply = session.Run(MsgConnect);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(0, 0)) << session.LogWindow().Text();
    // Codes are taken off and the texts joined in order: "220-First line" gives "First line",
    // while the bare "220" has no text after it and stays as it is. The text of the 230 to USER,
    // "Already in", is not part of the message, but both lines of the reply to PASS are.
    EXPECT_EQ(reply->GetText(ItemLoginMessage),
              "First line\r\n220\r\nLast line\r\nHave fun\r\nLogged in\r\n");
    CCommsSession::Done(reply);
    EXPECT_EQ(session.Status().GetCommsStatus(), COMMS_IDLE);

    // This runs on the connection the first request left idle, so the command list below holds a
    // single USER and PASS.
    reply = session.Run(MsgDeleteFile, "", "gone.txt");
    EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(0, 0));
    CCommsSession::Done(reply);
    // FEAT comes straight after the login and before any work, which is why the script needs a
    // NoFeatures step between PASS and DELE.
    EXPECT_EQ(server.Commands(), (std::vector<std::string>{"USER anonymous", "PASS secret-word",
                                                           "FEAT", "DELE gone.txt"}));
    EXPECT_TRUE(server.Failures().empty());

    // The password never reaches the log window or the log file: the command shows as the
    // bare word.
    const std::string log = session.LogWindow().Text();
    EXPECT_EQ(log.find("secret-word"), std::string::npos);
    // The line breaks on both sides make this match only a line that is exactly PASS; "PASS
    // something" would fail it.
    EXPECT_NE(log.find("\nPASS\n"), std::string::npos);
    // Binary mode keeps the bytes as they are in the file, because the checks below depend on its
    // CR LF line ends. The window text uses a plain line feed instead.
    std::ifstream file(dir.File("logs/ftp.log"), std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(file),
                              std::istreambuf_iterator<char>()};
    EXPECT_NE(written.find("USER anonymous\r\n"), std::string::npos);
    EXPECT_NE(written.find("\r\nPASS\r\n"), std::string::npos);
    EXPECT_EQ(written.find("secret-word"), std::string::npos);
    // Setting the server leaves the engine offline; the login and the delete follow.
    EXPECT_EQ(session.Listener().Statuses(),
              (std::vector<std::int32_t>{COMMS_OFFLINE, COMMS_CONNECTING, COMMS_IDLE,
                                         COMMS_WAITING_ACK, COMMS_IDLE}));
}

// One failing login: what the server plays and what the caller must be told.
struct LoginFailure {
    const char* name;
    CFtpScript script;
    // The second half of the error pair; the first half is ErrorConnection in each row, so the
    // test supplies it.
    std::int32_t message;
    const char* replyText; // ItemServerReply, or nullptr for none
};

class CommsLoginFailures : public ::testing::TestWithParam<LoginFailure> {};

// Each row gets a new server and session, so no state is carried from one failure to the next.
// Besides the error pair, a failed login has to leave the status offline and a "Connection failed"
// line in the log window.
TEST_P(CommsLoginFailures, EndNotConnected) {
    const LoginFailure& c = GetParam();
    CScriptedFtpServer server(c.script);
    CCommsSession session;
    session.SetServer("127.0.0.1", "user", "pw", server.Port());
    CommMessage* reply = session.Run(MsgConnect);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(ErrorConnection, c.message));
    // A null text skips this check; it is used for the rows where the server closes without
    // sending any reply.
    if (c.replyText) {
        EXPECT_EQ(reply->GetText(ItemServerReply), c.replyText);
    }
    CCommsSession::Done(reply);
    EXPECT_EQ(session.Status().GetCommsStatus(), COMMS_OFFLINE);
    EXPECT_NE(session.LogWindow().Text().find("Connection failed"), std::string::npos);
}

// The rows walk through the login, and the message tells which step failed: 2038 for the welcome,
// 2039 for USER, 2040 for PASS. A connection closed at either point gives 3054 instead.
// PassRefusedAfter230 shows that a 230 to USER does not settle the login, since the refusal of the
// PASS that follows still ends it. The last argument names each case after its row, so the names
// must be unique and hold only characters that a test name allows.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommsLoginFailures,
    ::testing::Values(
        LoginFailure{"WelcomeRefused", CFtpScript().Send("421 Too many users\r\n"), 2038,
                     "Too many users\r\n"},
        LoginFailure{"UserRefused",
                     CFtpScript().Send("220 Hi\r\n").Expect("USER").Send("530 Not you\r\n"), 2039,
                     "Not you\r\n"},
        LoginFailure{"PassRefusedAfter230",
                     CFtpScript()
                         .Send("220 Hi\r\n")
                         .Expect("USER")
                         .Send("230 Fine\r\n")
                         .Expect("PASS")
                         .Send("503 Bad sequence\r\n"),
                     2040, "Bad sequence\r\n"},
        LoginFailure{"ClosedAfterWelcome", CFtpScript().Send("220 Hi\r\n").Expect("USER").Close(),
                     3054, nullptr},
        // The welcome read fails first with its own error, then 2038 follows; the first counts.
        LoginFailure{"ClosedBeforeWelcome", CFtpScript().Send("").Close(), 3054, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommsScripted, ConnectionRefused) {
    CCommsSession session;
    // There is no scripted server here: the port comes from a helper that supplies one with no
    // listener, so the connection attempt itself is what fails.
    session.SetServer("127.0.0.1", "user", "pw", ClosedLoopbackPort());
    CommMessage* reply = session.Run(MsgConnect);
    EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(ErrorConnection, 3061));
    CCommsSession::Done(reply);
}

TEST(CommsScripted, NameThatDoesNotResolve) {
    // The function given to the session takes the place of the system's name lookup. Returning
    // false with no addresses means the name was not found, so the request ends before there is
    // anything to connect to on port 21.
    CCommsSession session([](const std::string&, std::vector<SocketAddress>&) { return false; });
    session.SetServer("no-such-host.test", "user", "pw", 21);
    CommMessage* reply = session.Run(MsgConnect);
    EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(ErrorConnection, 3022));
    CCommsSession::Done(reply);
}

// A name's addresses are tried in order: the scripted server listens on 127.0.0.1 only, so an
// IPv6 address before it is refused (or unreachable) and the next one is taken.
TEST(CommsScripted, NameResolvedOnTheHelperThreadAddressesTriedInOrder) {
    const struct {
        const char* what;
        std::vector<const char*> addresses;
    } cases[] = {
        {"one IPv4 address", {"127.0.0.1"}},
        {"IPv6 first, nobody there", {"::1", "127.0.0.1"}},
        {"two addresses, the second listening", {"127.0.0.2", "127.0.0.1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The server is made afresh per row because its script covers one login only.
        CScriptedFtpServer server(LoggedInScript());
        CCommsSession session([&c](const std::string& host, std::vector<SocketAddress>& found) {
            // The addresses are given with port 0. The login can reach the server only if the
            // engine puts in the port from SetServer.
            for (const char* address : c.addresses)
                found.push_back(*SocketAddress::FromNumeric(address, 0));
            // The lookup succeeds only for the exact name given to SetServer, so a changed name
            // would show as a failed connection.
            return host == "ftp.example.test";
        });
        session.SetServer("ftp.example.test", "user", "pw", server.Port());
        CommMessage* reply = session.Run(MsgConnect);
        EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(0, 0));
        CCommsSession::Done(reply);
    }
}

// A resolver that never answers until released: the lookup can only end by a cancel.
struct Gate {
    // Guards both flags, which the lookup and the test touch from different threads.
    std::mutex mutex;
    // Serves both directions: the lookup signals that it has entered, and later the test signals
    // that it may leave. Each waiter therefore checks its own flag.
    std::condition_variable opened;
    bool open = false;
    bool entered = false;
};

TEST(CommsScripted, CancelAbandonsALookup) {
    // The gate is shared because the abandoned lookup may outlive this test. The resolver holds
    // its own reference, so the mutex and the flags still exist when the lookup wakes up.
    auto gate = std::make_shared<Gate>();
    CCommsSession session([gate](const std::string&, std::vector<SocketAddress>&) {
        std::unique_lock lock(gate->mutex);
        gate->entered = true;
        gate->opened.notify_all();
        // Waiting releases the mutex, which lets the test take it below and see that the lookup
        // was entered.
        gate->opened.wait(lock, [&] { return gate->open; });
        return false;
    });
    session.SetServer("slow.example.test", "user", "pw", 21);
    // Posted and not run, since Run would wait for a reply that comes only after the cancel
    // further down.
    session.Post(MsgConnect, 2);
    {
        // The cancel has to wait until the lookup is really under way; one that came earlier could
        // be spent before the request had started. The ten seconds only limit how long a broken
        // run can hang.
        std::unique_lock lock(gate->mutex);
        ASSERT_TRUE(
            gate->opened.wait_for(lock, std::chrono::seconds(10), [&] { return gate->entered; }));
    }
    session.Cancel();
    // The gate is still shut here, so this reply can only come from an engine that stopped waiting
    // for the lookup.
    CommMessage* reply = session.NextReply();
    EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(ErrorConnection, 3004));
    CCommsSession::Done(reply);
    // Declared after the session, this lock is released before the session is destroyed, so the
    // lookup can take the mutex again and finish while the session shuts down.
    std::lock_guard lock(gate->mutex);
    gate->open = true; // the abandoned lookup may now finish, long after the request
    gate->opened.notify_all();
}

TEST(CommsScripted, CancelDuringAReplyWait) {
    // Hold leaves the DELE unanswered with the connection still open, so neither a reply nor a
    // close can end the wait before the cancel does.
    CScriptedFtpServer server(LoggedInScript().Expect("DELE").Hold());
    CCommsSession session;
    session.SetServer("127.0.0.1", "user", "pw", server.Port());
    // No connect was requested before this, so the request logs in first and then sends its own
    // command.
    session.Post(MsgDeleteFile, 18, "", "x");
    // Once the server has seen DELE, the engine is past the login and the cancel meets the wait
    // for the reply.
    ASSERT_TRUE(server.WaitForCommand("DELE"));
    session.Cancel();
    CommMessage* reply = session.NextReply();
    EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(ErrorConnection, 3004));
    CCommsSession::Done(reply);
    // A cancel in the middle of a reply costs the connection; compare a refusal by the server,
    // which leaves the engine idle.
    EXPECT_EQ(session.Status().GetCommsStatus(), COMMS_OFFLINE);
}

TEST(CommsScripted, EndWakesABlockedRequest) {
    // A cancel that arrives while a request is still queued is spent before the request starts;
    // the end that follows must still get the thread out of the request's wait.
    CScriptedFtpServer server(LoggedInScript().Expect("DELE").Hold());
    auto session = std::make_unique<CCommsSession>();
    session->SetServer("127.0.0.1", "user", "pw", server.Port());
    session->Post(MsgDeleteFile, 18, "", "x");
    ASSERT_TRUE(server.WaitForCommand("DELE"));
    // The end goes straight into the queue with no cancel before it, so it alone has to break the
    // wait for the DELE reply.
    session->Thread().Queue()->Post(ThreadMessage{WM_COMM_END, 0, nullptr});
    session->Thread().Join(); // returns: the wait was ended
    EXPECT_EQ(session->Status().GetCommsStatus(), COMMS_ENDED);
}

TEST(CommsScripted, RequestsAreServedInOrder) {
    CScriptedFtpServer server(LoggedInScript()
                                  .Expect("MKD")
                                  .Send("257 Made\r\n")
                                  .Expect("CWD /pub")
                                  .Send("250 Here\r\n")
                                  .Expect("RMD")
                                  .Send("250 Removed\r\n"));
    CCommsSession session;
    session.SetServer("127.0.0.1", "user", "pw", server.Port());
    session.Cancel(); // a cancel while idle has nothing to cancel
    // The second argument comes back as the kind of the reply. Giving the two requests 22 and 24
    // lets the checks below tell which one was answered first.
    session.Post(MsgNewFolder, 22, "", "fresh");
    // The path is split at its last folder: "/pub/old/" loses the closing slash and becomes CWD
    // /pub followed by RMD old. The name "fresh" above has no folder, so it needs no CWD.
    session.Post(MsgDeleteFolder, 24, "", "/pub/old/");
    // Both requests are already queued before the first reply is taken, so the order seen here is
    // the engine's own.
    CommMessage* first = session.NextReply();
    CommMessage* second = session.NextReply();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->kind, 22);
    EXPECT_EQ(second->kind, 24);
    EXPECT_EQ(CCommsSession::Error(first), ErrorPair(0, 0));
    EXPECT_EQ(CCommsSession::Error(second), ErrorPair(0, 0));
    CCommsSession::Done(first);
    CCommsSession::Done(second);
    EXPECT_EQ(server.Commands(), (std::vector<std::string>{"USER user", "PASS pw", "FEAT",
                                                           "MKD fresh", "CWD /pub", "RMD old"}));
    // The second request started only after the first had returned to idle.
    EXPECT_EQ(session.Listener().Statuses(),
              (std::vector<std::int32_t>{COMMS_OFFLINE, COMMS_CONNECTING, COMMS_WAITING_ACK,
                                         COMMS_IDLE, COMMS_WAITING_ACK, COMMS_IDLE}));
}

TEST(CommsScripted, RequestWhileOfflineLogsInFirst) {
    // The welcome itself is the refusal, so the engine must give up before it sends even USER.
    CScriptedFtpServer server(CFtpScript().Send("530 Go away\r\n"));
    CCommsSession session;
    session.SetServer("127.0.0.1", "user", "pw", server.Port());
    CommMessage* reply = session.Run(MsgDeleteFile, "", "/pub/x");
    // The delete is answered with the same error pair a plain connect would get, because the login
    // it depended on failed.
    EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(ErrorConnection, 2038));
    CCommsSession::Done(reply);
    EXPECT_TRUE(server.Commands().empty()); // no DELE
}

TEST(CommsScripted, RefusalsKeepTheConnection) {
    CScriptedFtpServer server(LoggedInScript()
                                  .Expect("CWD /nowhere")
                                  .Send("550 No such folder\r\n")
                                  .Expect("RNFR a.txt")
                                  .Send("550 No a.txt\r\n")
                                  .Expect("CWD /pub")
                                  .Send("250 Ok\r\n")
                                  .Expect("RNFR a.txt")
                                  .Send("350 Ready\r\n")
                                  .Expect("RNTO b.txt")
                                  .Send("553 Not allowed\r\n"));
    CCommsSession session;
    session.SetServer("127.0.0.1", "user", "pw", server.Port());
    // The path becomes CWD /nowhere and then DELE x. After the refused CWD the engine must not
    // send the DELE, since the next command the script expects is the RNFR of the following
    // request.
    CommMessage* reply = session.Run(MsgDeleteFile, "", "/nowhere/x");
    EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(ErrorRefused, 2043));
    EXPECT_EQ(reply->GetText(ItemServerReply), "No such folder\r\n");
    CCommsSession::Done(reply);
    EXPECT_EQ(session.Status().GetCommsStatus(), COMMS_IDLE);

    // A name without a folder goes out without a CWD. The refusal comes at RNFR here and no RNTO
    // may follow.
    reply = session.Run(MsgRename, "", "a.txt", "b.txt");
    EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(ErrorRefused, 2186));
    CCommsSession::Done(reply);
    // Only the new name is used, never its folder.
    reply = session.Run(MsgRename, "", "/pub/a.txt", "/other/b.txt");
    // A rename refused at RNTO gives the same message number as one refused at RNFR. Only the
    // server's text tells the two apart, so it is checked as well.
    EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(ErrorRefused, 2186));
    EXPECT_EQ(reply->GetText(ItemServerReply), "Not allowed\r\n");
    CCommsSession::Done(reply);
    EXPECT_TRUE(server.Failures().empty());
}

TEST(CommsScripted, DeadConnectionIsReplacedOnce) {
    // The kept connection answers the request's first command with 421 (its session is over),
    // or is found closed: the engine logs in again once and runs the request on the new one.
    // A second failure on the new connection is reported as it is.
    CScriptedFtpServer server(LoggedInScript()
                                  .Expect("DELE a.txt")
                                  .Send("421 Timeout.\r\n")
                                  .Close()
                                  .LogIn()
                                  .Expect("DELE a.txt")
                                  .Send("250 Deleted\r\n")
                                  .Expect("DELE b.txt")
                                  .Close()
                                  .LogIn()
                                  .Expect("DELE b.txt")
                                  .Close());
    CCommsSession session;
    session.SetServer("127.0.0.1", "user", "pw", server.Port());
    // Connecting separately first makes the delete below meet a connection that was kept from
    // before. A request that had just logged in by itself would not be testing the replacement.
    CCommsSession::Done(session.Run(MsgConnect));
    CommMessage* reply = session.Run(MsgDeleteFile, "", "a.txt");
    // The caller gets a single successful reply; the 421 and the second login show only in the
    // log.
    EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(0, 0)) << session.LogWindow().Text();
    CCommsSession::Done(reply);
    EXPECT_EQ(session.Status().GetCommsStatus(), COMMS_IDLE);
    const std::string log = session.LogWindow().Text();
    EXPECT_NE(log.find("The server closed the connection"), std::string::npos) << log;
    EXPECT_NE(log.find("Connecting again"), std::string::npos) << log;

    // This request fails twice: the kept connection closes at DELE, the engine logs in again, and
    // the new connection closes at DELE too. There is no third try, so 3054 is reported and the
    // status ends offline.
    reply = session.Run(MsgDeleteFile, "", "b.txt");
    EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(ErrorConnection, 3054));
    CCommsSession::Done(reply);
    EXPECT_EQ(session.Status().GetCommsStatus(), COMMS_OFFLINE);
    // The message after the arrows is evaluated only when the check fails, so front() is not
    // called on an empty list.
    EXPECT_TRUE(server.Failures().empty()) << server.Failures().front();
}

TEST(CommsScripted, EndlessAndBinaryRepliesStayBounded) {
    // A megabyte with no line end, binary bytes, then a proper end: the engine keeps reading,
    // cuts the long line and keeps only a bounded reply text.
    std::string binary;
    // Values 1 to 255, with line feed (10) and carriage return (13) replaced by x so that the text
    // stays on one line. NUL is left out because a chunk that holds one is ignored as a whole.
    for (int i = 1; i < 256; ++i)
        binary.push_back(static_cast<char>(i == 10 || i == 13 ? 'x' : i));
    // The long line opens with "220-", so the reply stays unfinished through all the filler until
    // "220 ok" closes it. The login can go on only if the engine still recognises that last line
    // after cutting the first.
    CScriptedFtpServer server(CFtpScript()
                                  .Send("220-" + std::string(1 << 20, 'A'))
                                  .Send("\r\n220-" + binary + "\r\n")
                                  .Send("220 ok\r\n")
                                  .Expect("USER")
                                  .Send("331 pw\r\n")
                                  .Expect("PASS")
                                  .Send("230 in\r\n")
                                  .NoFeatures());
    CCommsSession session;
    session.SetServer("127.0.0.1", "user", "pw", server.Port());
    CommMessage* reply = session.Run(MsgConnect);
    EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(0, 0));
    // The limit is 71,680 bytes, against more than 1,048,576 sent in the first line alone.
    EXPECT_LT(reply->GetText(ItemLoginMessage).size(), 70u * 1024);
    CCommsSession::Done(reply);
}

TEST(CommsScripted, SetServerClosesTheConnection) {
    CScriptedFtpServer server(LoggedInScript());
    CCommsSession session;
    session.SetServer("127.0.0.1", "user", "pw", server.Port());
    CCommsSession::Done(session.Run(MsgConnect));
    EXPECT_EQ(session.Status().GetCommsStatus(), COMMS_IDLE);
    // The details are the same as before, and sending them again still ends the connection.
    session.SetServer("127.0.0.1", "user", "pw", server.Port());
    // Waiting for this reply makes sure the engine has dealt with the new details before the
    // status is read. The request does not log in, so the offline status remains visible.
    CCommsSession::Done(session.Run(99)); // a kind with no work of its own
    EXPECT_EQ(session.Status().GetCommsStatus(), COMMS_OFFLINE);
    EXPECT_TRUE(server.WaitUntilDone());
}

// The window sends the details back with a certificate the user has just accepted: that alone
// leaves the connection it was accepted for open.
TEST(CommsScripted, SetServerKeepsTheConnectionForANewlyAcceptedCertificate) {
    // The first row changes only the certificate and keeps the connection. In the second the data
    // mode changes too, and in the third nothing does; both close it.
    const struct {
        const char* name;
        std::string accepted;
        DataMode mode;
        std::int32_t status;
    } cases[] = {
        {"certificate only", "AB:CD", DataMode::Passive, COMMS_IDLE},
        {"certificate and data mode", "AB:CD", DataMode::Active, COMMS_OFFLINE},
        {"nothing new", "", DataMode::Passive, COMMS_OFFLINE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CScriptedFtpServer server(LoggedInScript());
        CCommsSession session;
        session.SetServer("127.0.0.1", "user", "pw", server.Port());
        CCommsSession::Done(session.Run(MsgConnect));
        EXPECT_EQ(session.Status().GetCommsStatus(), COMMS_IDLE);
        // Mode and TLS setting are spelled out here but left to their defaults in the first call.
        // The first row holds only while Passive and IfOffered are those defaults, since otherwise
        // more than the certificate would differ.
        session.SetServer("127.0.0.1", "user", "pw", server.Port(), c.mode, TlsMode::IfOffered,
                          c.accepted);
        CCommsSession::Done(session.Run(99)); // a kind with no work of its own
        EXPECT_EQ(session.Status().GetCommsStatus(), c.status);
    }
}

TEST(CommsScripted, EndedThreadRefusesPosts) {
    CCommsSession session;
    session.Thread().Queue()->Post(ThreadMessage{WM_COMM_END, 0, nullptr});
    // The thread must have finished before the post below; otherwise the request could still be
    // accepted.
    session.Thread().Join();
    EXPECT_EQ(session.Status().GetCommsStatus(), COMMS_ENDED);
    CommMessage* request = CommMessage::Create();
    request->Init(session.Thread().Queue(), 0, MsgConnect, 2, nullptr);
    EXPECT_FALSE(request->Post());
    // A refused post leaves the request with the caller, who has to free it.
    CommMessage::Free(request);
}

} // namespace
