// The comms thread against real FTP servers from Debian's packages, on 127.0.0.1.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "tests/support/comms_session.h"
#include "tests/support/ftp_test_servers.h"

namespace {

// What the tests need to know about a server program in order to run against it.
struct BannerServerKind {
    const char* name;
    // Gives the reason the server cannot be run on this machine, or an empty string when it can.
    std::function<std::string()> unavailable;
    // Makes a server that greets with the given banner; the caller owns it.
    std::function<std::unique_ptr<CFtpTestServer>(const std::string& banner)> start;
};

// Only functions are stored here, so building the table starts no server and checks for none. That
// happens in Start, once per test.
const BannerServerKind kServers[] = {
    {"vsftpd", &CVsftpdServer::Unavailable,
     [](const std::string& banner) {
         VsftpdOptions options;
         options.banner = banner;
         options.askAnonymousPassword = true;
         return std::unique_ptr<CFtpTestServer>(new CVsftpdServer(options));
     }},
    {"pyftpdlib", &CPyftpdlibServer::Unavailable,
     [](const std::string& banner) {
         PyftpdlibOptions options;
         options.user = "tester";
         options.password = "right-password";
         options.banner = banner;
         return std::unique_ptr<CFtpTestServer>(new CPyftpdlibServer(options));
     }},
};

// Each test gets a new fixture, and with it a new session and server, so folders and connections
// are not shared between tests.
class CommsRealServer : public ::testing::TestWithParam<BannerServerKind> {
protected:
    void Start(const std::string& banner = {}) {
        // GTEST_SKIP returns from this helper only, not from the test that called it. Each test
        // therefore checks IsSkipped straight after Start, before it touches the server pointer,
        // which is still null in that case.
        if (const std::string why = GetParam().unavailable(); !why.empty())
            GTEST_SKIP() << why;
        server = GetParam().start(banner);
        // A server that reports no password gets a mail address in its place, as is the custom for
        // anonymous FTP.
        session.SetServer("127.0.0.1", server->User(),
                          server->Password().empty() ? "me@example.org" : server->Password(),
                          server->Port());
    }

    // Runs a request and expects it to succeed.
    void Succeed(std::uint8_t kind, const std::string& arg2, const std::string& arg3 = {}) {
        // The path goes in as the second text argument, and the third is used only by a rename,
        // for the new name.
        CommMessage* reply = session.Run(kind, "", arg2, arg3);
        // A null reply ends this helper but not the test, which goes on to its next step with the
        // failure recorded.
        ASSERT_NE(reply, nullptr);
        EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(0, 0))
            << reply->GetText(ItemServerReply) << "\n"
            << session.LogWindow().Text() << server->Log();
        CCommsSession::Done(reply);
    }

    // Members are destroyed in reverse order, so the server object goes before the session that
    // was connected to it.
    CCommsSession session;
    std::unique_ptr<CFtpTestServer> server;
};

TEST_P(CommsRealServer, LoginWithAMultiLineWelcome) {
    // The banner is given with a plain line feed, while the login message must come back with CR
    // LF after each line.
    Start("Welcome to the test archive\nSecond line of the banner");
    if (IsSkipped())
        return;
    CommMessage* reply = session.Run(MsgConnect);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(0, 0)) << session.LogWindow().Text();
    const std::string login = reply->GetText(ItemLoginMessage);
    // Searched for and not compared as a whole, because each server adds login text of its own
    // around the banner.
    EXPECT_NE(login.find("Welcome to the test archive\r\nSecond line of the banner\r\n"),
              std::string::npos)
        << login;
    CCommsSession::Done(reply);
    EXPECT_EQ(session.Status().GetCommsStatus(), COMMS_IDLE);
}

TEST_P(CommsRealServer, FolderAndFileMaintenance) {
    Start();
    if (IsSkipped())
        return;
    // The same folder seen from both sides: remote is the path used in FTP commands, local the
    // path on disk. Requests use the first and most checks the second, so success is judged by the
    // disk and not just by the reply.
    const FtpTestFolder& work = server->WritableFolder();
    server->PutFile(work.remote + "/old.txt", "old");
    server->PutFile(work.remote + "/a.txt", "a");

    // The closing slash marks a folder path; the folder made must still be called "made".
    Succeed(MsgNewFolder, work.remote + "/made/");
    EXPECT_TRUE(std::filesystem::is_directory(work.local / "made"));
    Succeed(MsgDeleteFolder, work.remote + "/made/");
    EXPECT_FALSE(std::filesystem::exists(work.local / "made"));
    Succeed(MsgDeleteFile, work.remote + "/old.txt");
    EXPECT_FALSE(std::filesystem::exists(work.local / "old.txt"));
    Succeed(MsgRename, work.remote + "/a.txt", work.remote + "/b.txt");
    EXPECT_FALSE(std::filesystem::exists(work.local / "a.txt"));
    // Reading the content back shows that the file itself was moved, not just that a file with the
    // new name exists.
    EXPECT_EQ(server->ReadFile(work.remote + "/b.txt"), "a");
}

TEST_P(CommsRealServer, RefusedDeleteKeepsTheReply) {
    Start();
    if (IsSkipped())
        return;
    // The folder exists and only the file is missing, so the refusal comes from the delete and not
    // from a change of folder.
    CommMessage* reply =
        session.Run(MsgDeleteFile, "", server->WritableFolder().remote + "/missing.txt");
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(ErrorRefused, 2132));
    // The wording differs between servers, so the test asks only that some text was kept.
    EXPECT_FALSE(reply->GetText(ItemServerReply).empty());
    CCommsSession::Done(reply);
    EXPECT_EQ(session.Status().GetCommsStatus(), COMMS_IDLE); // a refusal keeps the connection
}

// Runs each test of the fixture once per row of kServers and names it after the row.
INSTANTIATE_TEST_SUITE_P(Servers, CommsRealServer, ::testing::ValuesIn(kServers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CommsVsftpd, IdleSessionEndedByTheServer) {
    if (const std::string why = CVsftpdServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    VsftpdOptions options;
    // In seconds, and kept short so that the session times out soon after the login.
    options.idleSessionTimeout = 1;
    CVsftpdServer server(options);
    server.PutFile("/pub/readme.txt", "hello\n");
    CCommsSession session;
    session.SetServer("127.0.0.1", server.User(), server.Password(), server.Port());
    CCommsSession::Done(session.Run(MsgConnect));
    EXPECT_EQ(session.Status().GetCommsStatus(), COMMS_IDLE);
    // The server ends the silent session after a second: the engine notices by itself.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // No request is posted while this loop waits, so the change to offline has to come from the
    // engine watching its idle connection. The loop ends at the change or after 20 seconds, and
    // the check after it decides which of the two it was.
    while (session.Status().GetCommsStatus() != COMMS_OFFLINE &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(session.Status().GetCommsStatus(), COMMS_OFFLINE) << session.LogWindow().Text();
    EXPECT_NE(session.LogWindow().Text().find("The server closed the connection"),
              std::string::npos)
        << session.LogWindow().Text();

    // The next request logs in again before its own commands, and succeeds.
    CCommsSession::Listing listing = session.Refresh("/pub/");
    ASSERT_NE(listing.reply, nullptr);
    EXPECT_EQ(CCommsSession::Error(listing.reply), ErrorPair(0, 0)) << session.LogWindow().Text();
    CCommsSession::Done(listing.reply);
    // Each entry is a pair with the file name first. Finding the file shows that the data
    // connection worked after the new login as well.
    EXPECT_TRUE(std::any_of(listing.entries.begin(), listing.entries.end(),
                            [](const auto& entry) { return entry.first == "readme.txt"; }));
    EXPECT_EQ(session.LogWindow().Text().find("Server Refused Port Request"), std::string::npos);
    EXPECT_EQ(session.Status().GetCommsStatus(), COMMS_IDLE);
}

TEST(CommsPyftpdlib, WrongPasswordIsRefused) {
    if (const std::string why = CPyftpdlibServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    PyftpdlibOptions options;
    options.user = "tester";
    options.password = "right-password";
    CPyftpdlibServer server(options);
    CCommsSession session;
    // The user name is the one the server knows, so only the password can be the cause of the
    // refusal.
    session.SetServer("127.0.0.1", "tester", "wrong-password", server.Port());
    CommMessage* reply = session.Run(MsgConnect);
    ASSERT_NE(reply, nullptr);
    // The same number the scripted server gets for a refused PASS.
    EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(ErrorConnection, 2040));
    EXPECT_FALSE(reply->GetText(ItemServerReply).empty());
    CCommsSession::Done(reply);
    EXPECT_EQ(session.Status().GetCommsStatus(), COMMS_OFFLINE);
    // A password stays out of the log even when the login fails.
    EXPECT_EQ(session.LogWindow().Text().find("wrong-password"), std::string::npos);
}

} // namespace
