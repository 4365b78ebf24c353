// Several sessions on the one comms thread, and cancels that name the request they are for.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>

#include "tests/support/comms_session.h"
#include "tests/support/file_bytes.h"
#include "tests/support/ftp_test_servers.h"
#include "tests/support/scripted_ftp_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_certificates.h"
#include "tests/support/transfer_requests.h"

namespace {

std::size_t Count(const std::string& text, const std::string& word) {
    std::size_t count = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++count;
    return count;
}

// Until the server has had `count` commands: the request that sent the last one runs.
void WaitForCommands(const CScriptedFtpServer& server, std::size_t count) {
    for (int i = 0; i < 3000 && server.Commands().size() < count; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(server.Commands().size(), count);
}

TEST(Sessions, EachKeepsItsOwnServerAndConnection) {
    if (const std::string why = CVsftpdServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    if (const std::string why = CPyftpdlibServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    CVsftpdServer vsftpd;
    CPyftpdlibServer pyftpdlib;
    vsftpd.PutFile("/pub/one.bin", Pattern(70000));
    pyftpdlib.PutFile("/pub/two.bin", Pattern(90000).substr(1));
    CTempDir dir;
    CCommsSession session;
    session.UseSession(1);
    session.SetServer("127.0.0.1", vsftpd.User(), "me@example.org", vsftpd.Port());
    session.UseSession(2);
    session.SetServer("127.0.0.1", pyftpdlib.User(), "me@example.org", pyftpdlib.Port());

    // Turn about: each request goes to its own session's server.
    for (int round = 0; round < 2; ++round) {
        session.UseSession(1);
        CCommsSession::Listing listing = session.Refresh("/pub/");
        EXPECT_EQ(CCommsSession::Error(listing.reply), ErrorPair(0, 0))
            << session.LogWindow().Text();
        const auto named = [](const auto& entry) { return entry.first == "one.bin"; };
        EXPECT_EQ(std::count_if(listing.entries.begin(), listing.entries.end(), named), 1);
        CCommsSession::Done(listing.reply);

        session.UseSession(2);
        const std::string local = dir.File("two-" + std::to_string(round) + ".bin");
        session.PostTransfer(MsgRetrieve, 9, RetrieveRecord('I'), "/pub/two.bin", local);
        CommMessage* reply = session.NextReply();
        EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(0, 0)) << session.LogWindow().Text();
        CCommsSession::Done(reply);
        EXPECT_EQ(ReadFile(local), Pattern(90000).substr(1));
    }
    session.UseSession(1);
    const std::string local = dir.File("one.bin");
    session.PostTransfer(MsgRetrieve, 9, RetrieveRecord('I'), "/pub/one.bin", local);
    CommMessage* reply = session.NextReply();
    EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(0, 0));
    CCommsSession::Done(reply);
    EXPECT_EQ(ReadFile(local), Pattern(70000));
    // One login each: neither session's requests closed the other's connection.
    EXPECT_EQ(Count(session.LogWindow().Text(), "Attempting to Login"), 2u);
}

TEST(Sessions, ACancelOfAQueuedRequestLeavesTheRunningOneAlone) {
    CScriptedFtpServer server(CFtpScript()
                                  .LogIn()
                                  .Expect("DELE first.txt")
                                  .Pause(std::chrono::milliseconds(500))
                                  .Send("250 Deleted\r\n")
                                  .Expect("DELE third.txt")
                                  .Send("250 Deleted\r\n"));
    CCommsSession session;
    session.SetServer("127.0.0.1", "anonymous", "me@example.org", server.Port());
    session.NameNextRequest(1);
    session.Post(MsgDeleteFile, 18, "", "first.txt");
    // The second request and its cancel come while the first one runs.
    WaitForCommands(server, 4);
    session.NameNextRequest(2);
    session.Post(MsgDeleteFile, 18, "", "second.txt");
    session.CancelRequest(2);
    session.NameNextRequest(3);
    session.Post(MsgDeleteFile, 18, "", "third.txt");

    // The cancelled one comes back at once, unserved; the others when they are done.
    std::map<std::string, ErrorPair> errors;
    for (int i = 0; i < 3; ++i) {
        CommMessage* reply = session.NextReply();
        ASSERT_NE(reply, nullptr);
        errors[reply->GetText(ItemArg2)] = CCommsSession::Error(reply);
        CCommsSession::Done(reply);
    }
    EXPECT_EQ(errors,
              (std::map<std::string, ErrorPair>{{"first.txt", {0, 0}},
                                                {"second.txt", {ErrorLocal, IDS_SOCK_INTERRUPTED}},
                                                {"third.txt", {0, 0}}}))
        << session.LogWindow().Text();
    EXPECT_EQ(server.Commands(),
              (std::vector<std::string>{"USER anonymous", "PASS me@example.org", "FEAT",
                                        "DELE first.txt", "DELE third.txt"}));
    EXPECT_TRUE(server.Failures().empty());
}

TEST(Sessions, ACancelNamingTheRunningRequestInterruptsIt) {
    CScriptedFtpServer server(CFtpScript().LogIn().Expect("DELE held.txt").Hold());
    CCommsSession session;
    session.SetServer("127.0.0.1", "anonymous", "me@example.org", server.Port());
    session.NameNextRequest(7);
    session.Post(MsgDeleteFile, 18, "", "held.txt");
    // Only once the command is with the server does the request run for certain.
    WaitForCommands(server, 4);
    session.CancelRequest(8); // no such request: nothing happens
    session.CancelRequest(7);
    CommMessage* reply = session.NextReply();
    EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(ErrorConnection, IDS_SOCK_INTERRUPTED));
    CCommsSession::Done(reply);
}

TEST(Sessions, OneListsWhileTheOtherRetrieves) {
    if (const std::string why = CPyftpdlibServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    // A slow server: the retrieve takes seconds, the listing a moment.
    PyftpdlibOptions options;
    options.maxRate = 100 * 1024;
    CPyftpdlibServer server(options);
    const std::string bytes = Pattern(400 * 1024);
    server.PutFile("/pub/slow.bin", bytes);
    server.PutFile("/pub/notes.txt", "notes");
    CTempDir dir;
    CCommsSession session;
    std::atomic<bool> flowing{false};
    session.Listener().OnProgress([&] { flowing = true; });
    session.SetServer("127.0.0.1", server.User(), "me@example.org", server.Port());
    session.UseSession(2);
    session.SetServer("127.0.0.1", server.User(), "me@example.org", server.Port());

    session.UseSession(0);
    const std::string local = dir.File("slow.bin");
    session.PostTransfer(MsgRetrieve, 9, RetrieveRecord('I'), "/pub/slow.bin", local);
    for (int i = 0; i < 3000 && !flowing; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(flowing);

    // The listing on the other session is served while the retrieve's data still flows: its
    // entries and its reply come first.
    session.UseSession(2);
    CCommsSession::Listing listing = session.Refresh("/pub/");
    ASSERT_NE(listing.reply, nullptr);
    EXPECT_EQ(listing.reply->kind, 4) << "the retrieve came back first";
    EXPECT_EQ(CCommsSession::Error(listing.reply), ErrorPair(0, 0)) << session.LogWindow().Text();
    CCommsSession::Done(listing.reply);
    std::vector<std::string> names;
    for (const auto& entry : listing.entries)
        names.push_back(entry.first);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"notes.txt", "slow.bin", "upload"}));

    CommMessage* retrieved = session.NextReply(std::chrono::seconds(60));
    ASSERT_NE(retrieved, nullptr);
    EXPECT_EQ(retrieved->kind, 9);
    EXPECT_EQ(CCommsSession::Error(retrieved), ErrorPair(0, 0)) << session.LogWindow().Text();
    CCommsSession::Done(retrieved);
    EXPECT_EQ(ReadFile(local), bytes);
}

TEST(Sessions, OthersGoOnWhileACertificateQuestionWaits) {
    if (const std::string why = CPyftpdlibServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    const CTestCertificates certificates; // signed by an authority nothing here trusts
    PyftpdlibOptions tls;
    tls.tls = {certificates.Certificate().string(), certificates.Key().string(), false};
    CPyftpdlibServer secure(tls);
    CPyftpdlibServer plain;
    plain.PutFile("/pub/plain.txt", "plain");
    CCommsSession session;
    session.SetServer("127.0.0.1", secure.User(), "me@example.org", secure.Port());
    session.UseSession(2);
    session.SetServer("127.0.0.1", plain.User(), "me@example.org", plain.Port(), DataMode::Passive,
                      TlsMode::Plain);

    session.UseSession(0);
    session.Post(MsgRefreshFolder, 4, "/pub/");
    CommMessage* question = session.NextReply();
    ASSERT_NE(question, nullptr);
    ASSERT_EQ(question->kind, MsgCertificateQuestion) << session.LogWindow().Text();
    EXPECT_EQ(question->GetText(ItemArg1), certificates.Fingerprint());

    // Unanswered, the question holds up its own login only.
    session.UseSession(2);
    CCommsSession::Listing listing = session.Refresh("/pub/");
    ASSERT_NE(listing.reply, nullptr);
    EXPECT_EQ(listing.reply->kind, 4);
    EXPECT_EQ(CCommsSession::Error(listing.reply), ErrorPair(0, 0)) << session.LogWindow().Text();
    CCommsSession::Done(listing.reply);

    session.AnswerCertificate(question, true);
    CCommsSession::Done(question);
    CommMessage* reply = nullptr;
    while (CommMessage* message = session.NextReply()) {
        if (message->kind != MsgListingEntry) {
            reply = message;
            break;
        }
        CCommsSession::Done(message);
    }
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->kind, 4);
    EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(0, 0)) << session.LogWindow().Text();
    CCommsSession::Done(reply);
    EXPECT_TRUE(session.Status().IsEncrypted());
}

} // namespace
