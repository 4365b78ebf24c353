// Explicit TLS against real servers: vsftpd with ssl_enable and require_ssl_reuse, pyftpdlib's
// TLS handler, and the plain servers, with certificates made for the test.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "common/string_ids.h"
#include "tests/support/comms_session.h"
#include "tests/support/ftp_test_servers.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_certificates.h"
#include "tests/support/transfer_requests.h"

namespace {

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as empty, so
// comparing it with the expected content fails.
std::string ReadLocal(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// SSL_CERT_FILE for the life of the object: set to `file`, or unset when empty.
class CCertFileVariable {
public:
    // The old value is copied before the change, because the pointer from getenv need not stay
    // valid after setenv. The variable belongs to the whole process. The tests create this object
    // before the server and session, so it is restored after both are gone.
    explicit CCertFileVariable(const std::string& file) {
        if (const char* old = std::getenv("SSL_CERT_FILE"))
            m_saved = old;
        if (file.empty())
            ::unsetenv("SSL_CERT_FILE");
        else
            ::setenv("SSL_CERT_FILE", file.c_str(), 1);
    }
    // A variable that was not set before is removed again rather than left empty.
    ~CCertFileVariable() {
        if (m_saved)
            ::setenv("SSL_CERT_FILE", m_saved->c_str(), 1);
        else
            ::unsetenv("SSL_CERT_FILE");
    }

private:
    // Empty when the variable was not set, which differs from being set to an empty string.
    std::optional<std::string> m_saved;
};

enum class Kind { Vsftpd, Pyftpdlib };
// With Offered the server has a certificate but still accepts plain logins; with Required it turns
// them away.
enum class ServerTls { None, Offered, Required };

// An empty result means that the server can be run here; otherwise it is the reason to show when
// skipping.
std::string Unavailable(Kind kind) {
    return kind == Kind::Vsftpd ? CVsftpdServer::Unavailable() : CPyftpdlibServer::Unavailable();
}

// Translates the test's two choices into the options of the chosen server and returns it through
// the common base, so RunSession need not know which one it talks to.
std::unique_ptr<CFtpTestServer> StartServer(Kind kind, ServerTls tls,
                                            const CTestCertificates& certificates) {
    TlsServerOptions options;
    // Without TLS the options keep their defaults, and no certificate is named.
    if (tls != ServerTls::None)
        options = {certificates.Certificate().string(), certificates.Key().string(),
                   tls == ServerTls::Required};
    if (kind == Kind::Vsftpd) {
        VsftpdOptions vsftpd;
        vsftpd.tls = options;
        // No test pairs a vsftpd server that requires TLS with active mode; the active vsftpd case
        // uses Offered.
        vsftpd.passiveOnly = tls == ServerTls::Required;
        return std::make_unique<CVsftpdServer>(vsftpd);
    }
    PyftpdlibOptions pyftpdlib;
    pyftpdlib.tls = options;
    return std::make_unique<CPyftpdlibServer>(pyftpdlib);
}

// What a session against a server came to.
struct SessionResult {
    ErrorPair loginError{0, 0}; // the listing's error, which includes the login's
    std::string errorReply;     // the server reply or detail recorded with it
    bool encrypted = false;     // the engine status while connected
    int questions = 0;
    // Taken from the latest question if there is more than one, so these are meaningful only when
    // questions is above 0.
    std::string questionFingerprint;
    std::string questionReason;
};

// Lists /pub, answering certificate questions with `accept` (nullopt: cancel instead); then,
// when that worked, retrieves and sends a file and checks both copies.
SessionResult RunSession(CFtpTestServer& server, CCommsSession& session,
                         std::optional<bool> accept = true) {
    SessionResult result;
    // The sizes here and for the file sent below are a few bytes over a whole number of kilobytes,
    // so that a lost tail would show.
    const std::string content(70 * 1024 + 5, 'x');
    server.PutFile("/pub/data.bin", content);
    // Posted and read message by message, because a certificate question can arrive before the
    // listing and has to be answered while the request is still running.
    session.Post(MsgRefreshFolder, 4, "/pub/");
    CommMessage* reply = nullptr;
    // Three kinds of message matter: a question is answered, a listing entry is dropped, and
    // anything else is taken as the final reply. A null message ends the loop with no reply.
    while (CommMessage* message = session.NextReply()) {
        if (message->kind == MsgCertificateQuestion) {
            ++result.questions;
            result.questionFingerprint = message->GetText(ItemArg1);
            result.questionReason = message->GetText(ItemCertificateReason);
            // The answer needs the message, so it is given before Done. Without an answer the
            // whole request is cancelled, which is a different path from refusing the certificate.
            if (accept)
                session.AnswerCertificate(message, *accept);
            else
                session.Cancel();
            CCommsSession::Done(message);
            continue;
        }
        if (message->kind != MsgListingEntry) {
            // Kept beyond the loop; Done is called on it further down, once its fields are copied.
            reply = message;
            break;
        }
        CCommsSession::Done(message);
    }
    // ASSERT macros return void and cannot be used in a function with a result, so this failure is
    // recorded by hand and the function returns. The EXPECT_NE checks below are followed by a
    // return for the same reason.
    if (!reply) {
        ADD_FAILURE() << "no reply\n" << session.LogWindow().Text();
        return result;
    }
    result.loginError = CCommsSession::Error(reply);
    result.errorReply = reply->GetText(ItemServerReply);
    // Read while the session is still connected, and before the transfers.
    result.encrypted = session.Status().IsEncrypted();
    CCommsSession::Done(reply);
    // The caller decides whether the error was expected; without a login there is nothing to
    // transfer.
    if (result.loginError != ErrorPair(0, 0))
        return result;

    // Holds the retrieved file and the one to send, so it has to last until both transfers are
    // over.
    CTempDir dir;
    session.PostTransfer(MsgRetrieve, 9, RetrieveRecord('I'), "/pub/data.bin",
                         dir.File("data.bin"));
    // Allows a minute for the transfer instead of the default wait.
    reply = session.NextReply(std::chrono::seconds(60));
    EXPECT_NE(reply, nullptr);
    if (!reply)
        return result;
    EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(0, 0))
        << session.LogWindow().Text() << server.Log();
    CCommsSession::Done(reply);
    // Compared inside EXPECT_TRUE so that a difference does not print 70 KB of text.
    EXPECT_TRUE(ReadLocal(dir.File("data.bin")) == content) << "retrieved copy differs";

    const std::string sent(150 * 1024 + 3, 'y');
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the transfer is posted.
    std::ofstream(dir.File("up.bin"), std::ios::binary) << sent;
    const std::string remote = server.WritableFolder().remote + "/up.bin";
    session.PostTransfer(MsgSend, 15, SendRecord('I'), remote, dir.File("up.bin"));
    reply = session.NextReply(std::chrono::seconds(60));
    EXPECT_NE(reply, nullptr);
    if (!reply)
        return result;
    EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(0, 0))
        << session.LogWindow().Text() << server.Log();
    CCommsSession::Done(reply);
    // Exists comes first so that a missing file counts as a failed check and is not read.
    EXPECT_TRUE(server.Exists(remote) && server.ReadFile(remote) == sent) << "sent copy differs";
    return result;
}

// One set of certificates is made for the suite and shared by its tests, which use it without
// changing it. It is released with the suite, not at program exit.
class TlsSessions : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_certificates = std::make_unique<CTestCertificates>(); }
    static void TearDownTestSuite() { s_certificates.reset(); }
    static std::unique_ptr<CTestCertificates> s_certificates;
};
std::unique_ptr<CTestCertificates> TlsSessions::s_certificates;

// The three choices against servers with and without TLS, the test authority trusted.
TEST_F(TlsSessions, ChoicesAgainstServers) {
    // The rows show the rule for each choice. IfOffered encrypts when it can and otherwise goes on
    // in plain text. Require fails with IDS_TLS_REQUIRED_REFUSED on a plain server. Plain never
    // encrypts, so a server that insists on TLS rejects the login.
    const struct {
        const char* name;
        Kind kind;
        ServerTls serverTls;
        TlsMode mode;
        DataMode dataMode;
        bool encrypted;
        ErrorPair error; // {0, 0}: lists, retrieves and sends
    } cases[] = {
        {"vsftpd TLS only, if offered",
         Kind::Vsftpd,
         ServerTls::Required,
         TlsMode::IfOffered,
         DataMode::Passive,
         true,
         {0, 0}},
        {"vsftpd TLS only, required",
         Kind::Vsftpd,
         ServerTls::Required,
         TlsMode::Require,
         DataMode::Passive,
         true,
         {0, 0}},
        {"vsftpd TLS only, plain",
         Kind::Vsftpd,
         ServerTls::Required,
         TlsMode::Plain,
         DataMode::Passive,
         false,
         {ErrorConnection, IDS_LOGIN_REJECTED}},
        {"vsftpd TLS offered, active",
         Kind::Vsftpd,
         ServerTls::Offered,
         TlsMode::IfOffered,
         DataMode::Active,
         true,
         {0, 0}},
        {"vsftpd TLS offered, plain",
         Kind::Vsftpd,
         ServerTls::Offered,
         TlsMode::Plain,
         DataMode::Passive,
         false,
         {0, 0}},
        {"vsftpd plain, if offered",
         Kind::Vsftpd,
         ServerTls::None,
         TlsMode::IfOffered,
         DataMode::Passive,
         false,
         {0, 0}},
        {"vsftpd plain, required",
         Kind::Vsftpd,
         ServerTls::None,
         TlsMode::Require,
         DataMode::Passive,
         false,
         {ErrorConnection, IDS_TLS_REQUIRED_REFUSED}},
        {"pyftpdlib TLS only, if offered",
         Kind::Pyftpdlib,
         ServerTls::Required,
         TlsMode::IfOffered,
         DataMode::Passive,
         true,
         {0, 0}},
        {"pyftpdlib TLS offered, active",
         Kind::Pyftpdlib,
         ServerTls::Offered,
         TlsMode::Require,
         DataMode::Active,
         true,
         {0, 0}},
        {"pyftpdlib plain, if offered",
         Kind::Pyftpdlib,
         ServerTls::None,
         TlsMode::IfOffered,
         DataMode::Passive,
         false,
         {0, 0}},
        {"pyftpdlib plain, required",
         Kind::Pyftpdlib,
         ServerTls::None,
         TlsMode::Require,
         DataMode::Passive,
         false,
         {ErrorConnection, IDS_TLS_REQUIRED_REFUSED}},
    };
    // Covers all rows: with the authority trusted no certificate question may come up, which the
    // check for 0 questions confirms.
    const CCertFileVariable trusted(s_certificates->Authority().string());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Skips one row and not the test, so the rows of the other server still run when one of
        // the two is not available.
        if (const std::string why = Unavailable(c.kind); !why.empty()) {
            std::cout << "skipped: " << why << "\n";
            continue;
        }
        // Declared before the session, so the session is gone before its server stops.
        std::unique_ptr<CFtpTestServer> server = StartServer(c.kind, c.serverTls, *s_certificates);
        CCommsSession session;
        session.SetServer(server->Host(), server->User(), server->Password(), server->Port(),
                          c.dataMode, c.mode);
        const SessionResult result = RunSession(*server, session);
        EXPECT_EQ(result.loginError, c.error) << result.errorReply << "\n"
                                              << session.LogWindow().Text() << server->Log();
        EXPECT_EQ(result.questions, 0);
        // The status is compared only after a successful login. The log checks below apply to
        // failed rows too.
        if (c.error == ErrorPair(0, 0)) {
            EXPECT_EQ(result.encrypted, c.encrypted) << session.LogWindow().Text();
        }
        const std::string log = session.LogWindow().Text();
        EXPECT_EQ(log.find("Connection encrypted: TLS") != std::string::npos, c.encrypted) << log;
        // PROT P asks for encrypted data connections, so it must appear in encrypted sessions that
        // log in and be absent from plain ones.
        EXPECT_EQ(log.find("PROT P") != std::string::npos, c.encrypted && c.error.first == 0)
            << log;
    }
}

// vsftpd's require_ssl_reuse refuses a data connection that does not resume the control
// connection's session.
TEST_F(TlsSessions, DataConnectionsResumeTheControlSession) {
    // This test depends wholly on vsftpd, so it is skipped as a whole.
    if (const std::string why = CVsftpdServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    const CCertFileVariable trusted(s_certificates->Authority().string());
    // The second row is the counter-check: if listings also worked without reuse, the server would
    // not be enforcing it and the first row would prove nothing.
    const struct {
        bool reuse;
        bool lists;
    } cases[] = {{true, true}, {false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reuse ? "reused" : "not reused");
        std::unique_ptr<CFtpTestServer> server =
            StartServer(Kind::Vsftpd, ServerTls::Required, *s_certificates);
        // The buffer size comes from the default Options, so the reuse flag is the setting that
        // changes between the rows.
        CCommsSession session(SystemResolveAll, CftpCommThread::Options{}.fileBuffer, c.reuse);
        session.SetServer(server->Host(), server->User(), server->Password(), server->Port());
        // Each refresh needs a data connection of its own, so resuming has to work repeatedly on
        // one session, not just the first time.
        for (int round = 0; round < 3; ++round) {
            CCommsSession::Listing listing = session.Refresh("/pub/");
            ASSERT_NE(listing.reply, nullptr);
            EXPECT_EQ(CCommsSession::Error(listing.reply) == ErrorPair(0, 0), c.lists)
                << session.LogWindow().Text() << server->Log();
            CCommsSession::Done(listing.reply);
        }
    }
}

// The certificate question: nothing vouches for the test authority here.
TEST_F(TlsSessions, UnknownCertificates) {
    if (const std::string why = CVsftpdServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    // One certificate that signed itself, and a second ordinary set. No server uses the second;
    // its fingerprint plays the part of one remembered from before.
    const CTestCertificates selfSigned(true);
    const CTestCertificates other;
    const std::string fingerprint = s_certificates->Fingerprint();
    const struct {
        const char* name;
        const CTestCertificates* certificates;
        // A fingerprint equal to the server's settles the matter without a question. A different
        // one leads to a question even though something was accepted before.
        std::string accepted; // remembered for the server
        bool canAsk;
        // Where no question is expected, the answer is chosen to work against the expected result.
        // "remembered" would refuse and still has to succeed; "nobody to ask" would accept and
        // still has to fail.
        std::optional<bool> answer; // nullopt: cancel
        std::string trustFile;      // SSL_CERT_FILE
        int questions;
        ErrorPair error;
        // An empty text is found in any string, so rows that succeed pass this check without a
        // special case.
        const char* detail; // in the error's text
    } cases[] = {
        {"unknown, accepted", s_certificates.get(), "", true, true, "", 1, {0, 0}, ""},
        {"self-signed, accepted", &selfSigned, "", true, true, "", 1, {0, 0}, ""},
        {"unknown, refused",
         s_certificates.get(),
         "",
         true,
         false,
         "",
         1,
         {ErrorConnection, IDS_CERT_NOT_TRUSTED},
         "Certificate fingerprint"},
        {"unknown, cancelled",
         s_certificates.get(),
         "",
         true,
         std::nullopt,
         "",
         1,
         {ErrorConnection, IDS_CERT_NOT_TRUSTED},
         "Certificate fingerprint"},
        {"remembered", s_certificates.get(), fingerprint, true, false, "", 0, {0, 0}, ""},
        {"changed, accepted",
         s_certificates.get(),
         other.Fingerprint(),
         true,
         true,
         "",
         1,
         {0, 0},
         ""},
        {"nobody to ask",
         s_certificates.get(),
         "",
         false,
         true,
         "",
         0,
         {ErrorConnection, IDS_CERT_NOT_TRUSTED},
         "no one could be asked"},
        {"authority in SSL_CERT_FILE",
         s_certificates.get(),
         "",
         false,
         false,
         s_certificates->Authority().string(),
         0,
         {0, 0},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for each row. An empty trustFile removes the variable, so a value from the
        // surrounding environment cannot vouch for the certificate.
        const CCertFileVariable trust(c.trustFile);
        std::unique_ptr<CFtpTestServer> server =
            StartServer(Kind::Vsftpd, ServerTls::Required, *c.certificates);
        CCommsSession session;
        // Require rules out a plain session, so a row cannot succeed by avoiding the certificate.
        session.SetServer(server->Host(), server->User(), server->Password(), server->Port(),
                          DataMode::Passive, TlsMode::Require, c.accepted, c.canAsk);
        const SessionResult result = RunSession(*server, session, c.answer);
        EXPECT_EQ(result.questions, c.questions);
        EXPECT_EQ(result.loginError, c.error) << session.LogWindow().Text() << server->Log();
        EXPECT_NE(result.errorReply.find(c.detail), std::string::npos) << result.errorReply;
        // The error has to name the certificate the server really presented, also when nobody
        // could be asked.
        if (c.error != ErrorPair(0, 0)) {
            EXPECT_NE(result.errorReply.find(c.certificates->Fingerprint()), std::string::npos);
        }
        if (c.questions > 0) {
            // In the "changed" row this is the new certificate's fingerprint, not the remembered
            // one.
            EXPECT_EQ(result.questionFingerprint, c.certificates->Fingerprint());
            // The reason must mention an earlier acceptance exactly when the row has one.
            // "changed, accepted" is the row that asks with a fingerprint already stored.
            EXPECT_EQ(result.questionReason.find("accepted earlier") != std::string::npos,
                      !c.accepted.empty())
                << result.questionReason;
        }
    }
}

} // namespace
