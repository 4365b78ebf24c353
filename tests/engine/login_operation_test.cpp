// The login against scripted replies, with no socket: which commands go out in which order,
// and what each refusal or loss ends with.

#include <gtest/gtest.h>

#include "engine/dialogue_log.h"
#include "engine/ftp/login_operation.h"
#include "net/socket_errors.h"
#include "tests/support/operation_script.h"

namespace {

using Steps = std::vector<std::string>;
using Error = std::pair<std::int32_t, std::int32_t>;
using Reply = OperationScript::Reply;

// The reply texts matter as well as the codes: "Hello\r\n" turns up again in the login message
// that KeepsWhatItLearnt checks, while the password prompt must not.
const Reply kWelcome{220, "Hello\r\n"};
const Reply kUserOk{331, "Password?\r\n"};
const Reply kPassOk{230, "Logged in\r\n"};
// A refused FEAT does not fail the login. The successful rows that end with this reply are done
// straight after it, with no OPTS UTF8 ON sent.
const Reply kNoFeatures{500, "FEAT?\r\n"};

// One scripted dialogue and how it must end. The last two fields have defaults so that a row names
// them only when it needs them. The rows are filled by position, so ConnectionRefused has to spell
// out tlsAccepted before it can set connectError.
struct LoginCase {
    const char* name;
    TlsMode tls;
    std::vector<Reply> replies;
    // Entries in angle brackets are steps that send no command; the others are command lines
    // exactly as they go out.
    Steps steps;
    bool done;
    // {0, 0} means that no error was reported.
    Error error;
    bool tlsAccepted = true;
    int connectError = 0;
};

// Replies are used up in order: the first answers "<await>" and each later one answers a command,
// while "<connect>" and "<tls>" take none. TlsWithProtection shows the count: nine steps less
// those two leave seven, and it has seven replies. A row that fails stops at the step that was
// refused, so no later command may appear in its steps.
const LoginCase kCases[] = {
    {"Plain",
     TlsMode::Plain,
     {kWelcome, kUserOk, kPassOk, kNoFeatures},
     {"<connect>", "<await>", "USER anna", "PASS pw", "FEAT"},
     true,
     {0, 0}},
    {"TlsNotOffered",
     TlsMode::IfOffered,
     {kWelcome, {500, "AUTH?\r\n"}, kUserOk, kPassOk, kNoFeatures},
     {"<connect>", "<await>", "AUTH TLS", "USER anna", "PASS pw", "FEAT"},
     true,
     {0, 0}},
    {"TlsRequiredButRefused",
     TlsMode::Require,
     {kWelcome, {502, "AUTH?\r\n"}},
     {"<connect>", "<await>", "AUTH TLS"},
     false,
     {ErrorConnection, IDS_TLS_REQUIRED_REFUSED}},
    {"TlsWithProtection",
     TlsMode::IfOffered,
     {kWelcome,
      {234, "Go\r\n"},
      kUserOk,
      kPassOk,
      {200, "PBSZ\r\n"},
      {200, "PROT\r\n"},
      kNoFeatures},
     {"<connect>", "<await>", "AUTH TLS", "<tls>", "USER anna", "PASS pw", "PBSZ 0", "PROT P",
      "FEAT"},
     true,
     {0, 0}},
    {"ProtectionRefusedIsPlainData",
     TlsMode::IfOffered,
     {kWelcome, {234, "Go\r\n"}, kUserOk, kPassOk, {200, "PBSZ\r\n"}, {534, "No\r\n"}, kNoFeatures},
     {"<connect>", "<await>", "AUTH TLS", "<tls>", "USER anna", "PASS pw", "PBSZ 0", "PROT P",
      "FEAT"},
     true,
     {0, 0}},
    {"ProtectionRequired",
     TlsMode::Require,
     {kWelcome, {234, "Go\r\n"}, kUserOk, kPassOk, {500, "PBSZ?\r\n"}},
     {"<connect>", "<await>", "AUTH TLS", "<tls>", "USER anna", "PASS pw", "PBSZ 0"},
     false,
     {ErrorConnection, IDS_TLS_PROTECTION_REFUSED}},
    {"HandshakeFails",
     TlsMode::IfOffered,
     {kWelcome, {234, "Go\r\n"}},
     {"<connect>", "<await>", "AUTH TLS", "<tls>"},
     false,
     {ErrorConnection, SocketErrorMessage(SOCKERR_TLS)},
     false},
    {"ConnectionRefused",
     TlsMode::Plain,
     {},
     {"<connect>"},
     false,
     {ErrorConnection, SocketErrorMessage(SOCKERR_CONNREFUSED)},
     true,
     SOCKERR_CONNREFUSED},
    {"WelcomeRefused",
     TlsMode::Plain,
     {{421, "Too many\r\n"}},
     {"<connect>", "<await>"},
     false,
     {ErrorConnection, IDS_LOGIN_DECLINED}},
    {"UserRefused",
     TlsMode::Plain,
     {kWelcome, {530, "No\r\n"}},
     {"<connect>", "<await>", "USER anna"},
     false,
     {ErrorConnection, IDS_LOGIN_REJECTED}},
    // PASS goes out whatever USER answered.
    {"AlreadyInAfterUser",
     TlsMode::Plain,
     {kWelcome, {230, "In\r\n"}, kPassOk, kNoFeatures},
     {"<connect>", "<await>", "USER anna", "PASS pw", "FEAT"},
     true,
     {0, 0}},
    {"PasswordRefused",
     TlsMode::Plain,
     {kWelcome, kUserOk, {530, "Wrong\r\n"}},
     {"<connect>", "<await>", "USER anna", "PASS pw"},
     false,
     {ErrorConnection, IDS_PASSWORD_REJECTED}},
    {"Utf8Offered",
     TlsMode::Plain,
     {kWelcome,
      kUserOk,
      kPassOk,
      {211, "Features:\r\n UTF8\r\n MLST type*;\r\nEnd\r\n"},
      {200, "OK\r\n"}},
     {"<connect>", "<await>", "USER anna", "PASS pw", "FEAT", "OPTS UTF8 ON"},
     true,
     {0, 0}},
    {"Utf8RefusedIsNoError",
     TlsMode::Plain,
     {kWelcome, kUserOk, kPassOk, {211, "Features:\r\n UTF8\r\nEnd\r\n"}, {501, "No\r\n"}},
     {"<connect>", "<await>", "USER anna", "PASS pw", "FEAT", "OPTS UTF8 ON"},
     true,
     {0, 0}},
    {"ServerGoesInsteadOfFeatures",
     TlsMode::Plain,
     {kWelcome, kUserOk, kPassOk, {421, "Bye\r\n"}},
     {"<connect>", "<await>", "USER anna", "PASS pw", "FEAT"},
     false,
     {ErrorConnection, IDS_SOCK_CONN_RESET}},
};

class Logins : public testing::TestWithParam<LoginCase> {};

// Plays one row from start to end. Comparing the whole list of steps catches a command that is
// missing, added or out of order, not just a wrong result.
TEST_P(Logins, SendTheCommandsTheServerAsksFor) {
    const LoginCase& c = GetParam();
    CRecordingOperationHost host;
    CLoginOperation login(host, LoginSettings{"anna", "pw", c.tls});
    OperationScript script;
    script.replies = c.replies;
    script.tlsAccepted = c.tlsAccepted;
    script.connectError = c.connectError;
    const OperationRun run = RunScript(login, script);
    EXPECT_EQ(run.steps, c.steps);
    EXPECT_EQ(run.done, c.done);
    EXPECT_EQ(FirstError(login), c.error);
    // Connecting is the first status in every row, even in ConnectionRefused, so it has to be
    // reported without waiting for the connection to succeed.
    EXPECT_EQ(host.statuses.front(), COMMS_CONNECTING);
}

// The row's name becomes part of the test's name, so it must be unique in the table and made of
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Cases, Logins, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Checks what can be asked of the operation once it is done: the data protection, the features and
// the login message. The second half drives a login by hand to look at a single step.
TEST(Login, KeepsWhatItLearnt) {
    CRecordingOperationHost host;
    CLoginOperation login(host, LoginSettings{"anna", "pw", TlsMode::IfOffered});
    OperationScript script;
    // The PASS reply has its own text here, so the login message shows which replies it was put
    // together from.
    script.replies = {kWelcome,
                      {234, "Go\r\n"},
                      kUserOk,
                      {230, "Have fun\r\n"},
                      {200, "PBSZ\r\n"},
                      {200, "PROT\r\n"},
                      {211, "Features:\r\n MLST type*;size*;\r\n UTF8\r\nEnd\r\n"},
                      {200, "OK\r\n"}};
    ASSERT_TRUE(RunScript(login, script).done);
    EXPECT_TRUE(login.ProtectData());
    EXPECT_TRUE(login.Features().mlsd);
    EXPECT_TRUE(login.Features().utf8);
    // The welcome comes first and the PASS reply follows. The text of the 331 in between is left
    // out.
    EXPECT_EQ(login.LoginMessage(), "Hello\r\nHave fun\r\n");

    // The password is logged as the bare word by the session: the step says so.
    CRecordingOperationHost plainHost;
    CLoginOperation plain(plainHost, LoginSettings{"anna", "secret", TlsMode::Plain});
    // Each call hands back the next step, and the calls must follow the order of a real login:
    // start, connected with error 0, the welcome, then the reply to USER. Only the last step is
    // looked at; it is the one that carries the password.
    OperationStep step = plain.Start();
    step = plain.OnConnected(0);
    step = plain.OnReply(220, "Hi\r\n");
    step = plain.OnReply(331, "Password?\r\n");
    ASSERT_EQ(step.kind, OperationStep::Kind::Command);
    EXPECT_EQ(step.line, "PASS secret");
    EXPECT_EQ(step.logged, std::string("PASS"));
}

// An empty PASS reply clears the whole message: the welcome had text, yet "Hello\r\n" is not kept
// on its own.
TEST(Login, AnEmptyPassReplyLeavesNoLoginMessage) {
    CRecordingOperationHost host;
    CLoginOperation login(host, LoginSettings{"anna", "pw", TlsMode::Plain});
    OperationScript script;
    script.replies = {kWelcome, kUserOk, {230, ""}, kNoFeatures};
    ASSERT_TRUE(RunScript(login, script).done);
    EXPECT_EQ(login.LoginMessage(), "");
    EXPECT_FALSE(login.ProtectData());
}

// The certificate of an encrypted login: taken when the trust store or the user vouches for it,
// else asked about when someone can answer.
struct CertificateCase {
    const char* name;
    bool trusted;
    const char* accepted; // the fingerprint accepted earlier
    bool canAsk;
    // Counts only in rows whose steps hold the question. Trusted and AcceptedEarlier have false
    // here and still get in, which shows that nobody was asked.
    bool answer;
    Steps steps;
    bool done;
    Error error;
    const char* reasonStart; // how the logged reason begins; "" for none
};

// The fingerprint in the question is the one the test gives the scripted certificate. This list
// and the next must stay above kCertificates, which is built from them when the program starts.
const Steps kAsked{"<connect>", "<await>", "AUTH TLS", "<tls>", "<ask AA:BB>"};
const Steps kIn{"USER anna", "PASS pw", "PBSZ 0", "PROT P", "FEAT"};

// Takes the first list by value, so the shared kAsked is not changed. Then(kAsked, kIn) gives 5 +
// 5 = 10 steps.
Steps Then(Steps first, const Steps& more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

// Trust or a matching fingerprint lets the login go on without a question. Otherwise canAsk
// decides between asking and failing at once. A fingerprint that differs from the accepted one is
// asked about too, but with a reason of its own in the log.
const CertificateCase kCertificates[] = {
    {"Trusted",
     true,
     "",
     true,
     false,
     Then({"<connect>", "<await>", "AUTH TLS", "<tls>"}, kIn),
     true,
     {0, 0},
     ""},
    {"AcceptedEarlier",
     false,
     "AA:BB",
     true,
     false,
     Then({"<connect>", "<await>", "AUTH TLS", "<tls>"}, kIn),
     true,
     {0, 0},
     ""},
    {"NobodyToAsk",
     false,
     "",
     false,
     false,
     {"<connect>", "<await>", "AUTH TLS", "<tls>"},
     false,
     {ErrorConnection, IDS_CERT_NOT_TRUSTED},
     "The certificate is not signed"},
    {"UserAccepts",
     false,
     "",
     true,
     true,
     Then(kAsked, kIn),
     true,
     {0, 0},
     "The certificate is not signed"},
    {"UserRefuses",
     false,
     "",
     true,
     false,
     kAsked,
     false,
     {ErrorConnection, IDS_CERT_NOT_TRUSTED},
     "The certificate is not signed"},
    {"AnotherThanAccepted",
     false,
     "CC:DD",
     true,
     false,
     kAsked,
     false,
     {ErrorConnection, IDS_CERT_NOT_TRUSTED},
     "The certificate is not the one accepted earlier"},
};

class Certificates : public testing::TestWithParam<CertificateCase> {};

TEST_P(Certificates, AreTakenOrAskedAbout) {
    const CertificateCase& c = GetParam();
    CRecordingOperationHost host;
    // The server answers AUTH with 234, so each row reaches the handshake although TLS is only
    // IfOffered here.
    CLoginOperation login(
        host, LoginSettings{"anna", "pw", TlsMode::IfOffered, "127.0.0.1", c.accepted, c.canAsk});
    OperationScript script;
    // The same replies serve all rows. When the certificate is refused, those from kUserOk on are
    // left unused, because neither the user name nor the password may go out.
    script.replies = {kWelcome,          {234, "Go\r\n"},   kUserOk,    kPassOk,
                      {200, "PBSZ\r\n"}, {200, "PROT\r\n"}, kNoFeatures};
    script.certificate.trusted = c.trusted;
    // Set for the trusted row as well, which must still get in: the trusted flag decides, not this
    // number.
    script.certificate.verifyResult = 18; // self-signed
    script.certificate.fingerprint = "AA:BB";
    script.answer = c.answer;
    const OperationRun run = RunScript(login, script);
    EXPECT_EQ(run.steps, c.steps);
    EXPECT_EQ(run.done, c.done);
    EXPECT_EQ(FirstError(login), c.error);
    // The host is told of encryption only once the certificate is accepted. A refused one leaves
    // the count at 0 although the "<tls>" step was taken.
    EXPECT_EQ(host.encrypted, c.done ? 1 : 0);
    EXPECT_EQ(login.ProtectData(), c.done);
    bool reasonLogged = false;
    // rfind at position 0 tests for a beginning. An empty reasonStart would match any text that
    // way, so it is ruled out first and the flag stays false for those rows.
    for (const auto& [colour, text] : host.log)
        if (colour == LOG_FAILURE && *c.reasonStart && text.rfind(c.reasonStart, 0) == 0)
            reasonLogged = true;
    EXPECT_EQ(reasonLogged, *c.reasonStart != 0) << c.reasonStart;
}

INSTANTIATE_TEST_SUITE_P(Cases, Certificates, testing::ValuesIn(kCertificates),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
