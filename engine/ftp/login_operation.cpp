/*
 * Runs the FTP login as a state machine: each handler takes one event (connection, reply,
 * handshake result or user's answer), and returns the next step while recording the state in which
 * the following event is to be read. The path goes from the welcome through optional TLS to USER
 * and PASS, then PBSZ and PROT if the control connection is encrypted, and ends with FEAT and
 * perhaps OPTS. Refusals of TLS or of data protection end the login only when TLS is required;
 * otherwise it carries on without them.
 */
#include "engine/ftp/login_operation.h"

#include <openssl/x509.h>

#include "common/string_table.h"
#include "engine/dialogue_log.h"

namespace {

constexpr int kServiceClosing = 421;

// Why the trust store did not vouch for a certificate, in words.
std::string ReasonText(long verifyResult, const std::string& host) {
    // OpenSSL's many codes are grouped by what the user can judge: wrong name, unknown issuer or
    // bad dates. Any other code falls back to OpenSSL's own wording.
    switch (verifyResult) {
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return FormatString(IDS_CERT_REASON_NAME, {host});
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        return std::string(LoadString(IDS_CERT_REASON_UNKNOWN_ISSUER));
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return std::string(LoadString(IDS_CERT_REASON_DATES));
    default:
        return FormatString(IDS_CERT_REASON_OTHER, {X509_verify_cert_error_string(verifyResult)});
    }
}

void LogStatus(IOperationHost& host, unsigned id) {
    host.Log(LOG_STATUS, std::string(LoadString(id)));
}

} // namespace

CLoginOperation::CLoginOperation(IOperationHost& host, LoginSettings settings)
    : COperation(host), m_settings(std::move(settings)) {}

// Sets the state before the step is handed back, so it already fits when the session acts on the
// step. That matters for a question that cannot be posted: the session then calls OnAnswer(false)
// straight away, and OnAnswer insists on State::Question.
OperationStep CLoginOperation::Expect(State state, OperationStep step) {
    m_state = state;
    return step;
}

OperationStep CLoginOperation::Start() {
    m_host.SetStatus(COMMS_CONNECTING);
    OperationStep step;
    step.kind = OperationStep::Kind::Connect;
    step.waitingFor = IDS_WAITING_CONNECTION;
    return Expect(State::Connecting, std::move(step));
}

OperationStep CLoginOperation::OnConnected(int socketError) {
    if (socketError != 0) {
        Record(OperationError{ErrorConnection, 0, socketError, std::nullopt});
        return OperationStep::Fail();
    }
    LogStatus(m_host, IDS_CONNECTION_SUCCEEDED);
    LogStatus(m_host, IDS_WAITING_ACK_FROM_SERVER);
    return Expect(State::Welcome, OperationStep::Await(IDS_WAITING_WELCOME));
}

OperationStep CLoginOperation::OnReply(int code, const std::string& text) {
    switch (m_state) {
    case State::Welcome:
        return OnWelcome(code, text);
    case State::AuthTls:
        return OnAuthTls(code, text);
    case State::User:
        if (code == -1)
            return OperationStep::Fail(true); // a user name that was not sent: no half login
        if (IsRefusal(code)) {
            Record(ErrorConnection, IDS_LOGIN_REJECTED, &text);
            return OperationStep::Fail();
        }
        {
            // PASS goes out whatever USER answered, and is logged without its argument.
            OperationStep pass =
                OperationStep::Send(CommandLine(IDS_CMD_PASS, m_settings.password));
            pass.logged = CommandWord(IDS_CMD_PASS);
            return Expect(State::Pass, std::move(pass));
        }
    case State::Pass:
        return OnPass(code, text);
    case State::Pbsz:
        if (code == -1)
            return OperationStep::Fail();
        // A refused PBSZ is treated like a refused PROT, and PROT is then never sent.
        if (IsRefusal(code))
            return OnProtection(code, text);
        return Expect(State::Prot, OperationStep::Send(CommandWord(IDS_CMD_PROT_P)));
    case State::Prot:
        if (code == -1)
            return OperationStep::Fail();
        return OnProtection(code, text);
    case State::Feat:
        return OnFeatures(code, text);
    case State::Opts:
        // Names travel as UTF-8 from now on; a refusal changes nothing, so it is not an error.
        if (code == kServiceClosing) {
            // 421 has to be caught here, since any other answer to OPTS except -1 finishes the
            // login successfully.
            Record(ErrorConnection, IDS_SOCK_CONN_RESET, &text);
            return OperationStep::Fail();
        }
        return code == -1 ? OperationStep::Fail() : OperationStep::Finished();
    // Connecting, Handshake and Question expect no reply, so one that arrives then ends the login.
    default:
        return OperationStep::Fail();
    }
}

OperationStep CLoginOperation::OnWelcome(int code, const std::string& text) {
    if (code == -1 || IsRefusal(code)) {
        Record(ErrorConnection, IDS_LOGIN_DECLINED, &text);
        return OperationStep::Fail();
    }
    // Kept until Protected() can join it with the reply to PASS.
    m_welcome = text;
    if (m_settings.tlsMode == TlsMode::Plain)
        return SendUser();
    return Expect(State::AuthTls, OperationStep::Send(CommandWord(IDS_CMD_AUTH_TLS)));
}

OperationStep CLoginOperation::OnAuthTls(int code, const std::string& text) {
    if (code == -1)
        return OperationStep::Fail();
    // Any 2xx or 3xx reply starts the handshake. With 502, for example, a login that requires TLS
    // fails, while one that takes it if offered sends USER over the unencrypted connection.
    if (code < 200 || code > 399) {
        if (m_settings.tlsMode == TlsMode::Require) {
            Record(ErrorConnection, IDS_TLS_REQUIRED_REFUSED, &text);
            return OperationStep::Fail();
        }
        LogStatus(m_host, IDS_TLS_NOT_OFFERED);
        return SendUser();
    }
    OperationStep step;
    step.kind = OperationStep::Kind::StartTls;
    return Expect(State::Handshake, std::move(step));
}

OperationStep CLoginOperation::OnTlsStarted(const TlsCertificate* certificate) {
    // A null certificate means the handshake failed. The session has already reported that through
    // FailConnection, so nothing is recorded here, and there is no return to an unencrypted login
    // even when TLS is optional.
    if (m_state != State::Handshake || !certificate)
        return OperationStep::Fail();
    if (certificate->trusted)
        return Encrypted();
    // The test for an empty fingerprint keeps a certificate without one from matching a setting
    // that is empty because nothing was accepted before.
    if (certificate->present && !certificate->fingerprint.empty() &&
        certificate->fingerprint == m_settings.acceptedCertificate) {
        LogStatus(m_host, IDS_CERT_ACCEPTED_EARLIER);
        return Encrypted();
    }
    std::string reason = ReasonText(certificate->verifyResult, m_settings.host);
    // Getting here with a stored fingerprint means that it did not settle the matter, so the user
    // is told of the change before the reason itself.
    if (!m_settings.acceptedCertificate.empty())
        reason = std::string(LoadString(IDS_CERT_REASON_CHANGED)) + "  " + reason;
    m_host.Log(LOG_FAILURE, reason);
    // With nobody to ask, the login fails, but the recorded error carries the fingerprint so that
    // the certificate can still be identified.
    if (!m_settings.canAsk) {
        const std::string why = FormatString(IDS_CERT_NOBODY_TO_ASK, {certificate->fingerprint});
        m_host.Log(LOG_FAILURE, why);
        Record(ErrorConnection, IDS_CERT_NOT_TRUSTED, &why);
        return OperationStep::Fail();
    }
    // Taken for this connection only: the window keeps the answer and sends it back with the
    // server's details, which then leave this connection open.
    m_askedAbout = certificate->fingerprint;
    OperationStep ask;
    ask.kind = OperationStep::Kind::AskCertificate;
    ask.certificate = *certificate;
    ask.reason = std::move(reason);
    return Expect(State::Question, std::move(ask));
}

OperationStep CLoginOperation::OnAnswer(bool accepted) {
    if (m_state != State::Question)
        return OperationStep::Fail();
    if (accepted)
        return Encrypted();
    const std::string why = FormatString(IDS_CERT_REFUSED_BY_USER, {m_askedAbout});
    Record(ErrorConnection, IDS_CERT_NOT_TRUSTED, &why);
    return OperationStep::Fail();
}

// The one way on from a usable certificate, whether vouched for, accepted earlier or accepted just
// now. The flag set here later makes OnPass negotiate protection for the data connections.
OperationStep CLoginOperation::Encrypted() {
    m_host.ControlEncrypted();
    m_encrypted = true;
    return SendUser();
}

OperationStep CLoginOperation::SendUser() {
    LogStatus(m_host, IDS_ATTEMPTING_LOGIN);
    return Expect(State::User, OperationStep::Send(CommandLine(IDS_CMD_USER, m_settings.user)));
}

OperationStep CLoginOperation::OnPass(int code, const std::string& text) {
    if (code == -1)
        return OperationStep::Fail(true);
    if (IsRefusal(code)) {
        Record(ErrorConnection, IDS_PASSWORD_REJECTED, &text);
        return OperationStep::Fail();
    }
    m_passReply = text;
    // PBSZ and PROT only make sense on an encrypted control connection, so without one they are
    // skipped and m_protectData stays false.
    if (!m_encrypted)
        return Protected();
    return Expect(State::Pbsz, OperationStep::Send(CommandWord(IDS_CMD_PBSZ)));
}

// Settles whether data connections are encrypted. PBSZ comes here only when refused, so the flag
// is set by an accepted PROT alone.
OperationStep CLoginOperation::OnProtection(int code, const std::string& text) {
    if (!IsRefusal(code)) {
        m_protectData = true;
        return Protected();
    }
    if (m_settings.tlsMode == TlsMode::Require) {
        Record(ErrorConnection, IDS_TLS_PROTECTION_REFUSED, &text);
        return OperationStep::Fail();
    }
    LogStatus(m_host, IDS_TLS_DATA_PLAIN);
    return Protected();
}

// Both outcomes meet here, with or without protected data. An empty PASS reply leaves the login
// message empty even if the welcome had text.
OperationStep CLoginOperation::Protected() {
    if (!m_passReply.empty())
        m_loginMessage = m_welcome + m_passReply;
    return Expect(State::Feat, OperationStep::Send(CommandWord(IDS_CMD_FEAT)));
}

OperationStep CLoginOperation::OnFeatures(int code, const std::string& text) {
    if (code == -1)
        return OperationStep::Fail();
    if (code == kServiceClosing) { // the server went instead of answering
        Record(ErrorConnection, IDS_SOCK_CONN_RESET, &text);
        return OperationStep::Fail();
    }
    // A refusal such as 500 gives an empty feature set, which also skips OPTS and finishes the
    // login.
    m_features = code >= 200 && code < 300 ? ParseFeatures(text) : ServerFeatures{};
    if (!m_features.utf8)
        return OperationStep::Finished();
    return Expect(State::Opts, OperationStep::Send(CommandWord(IDS_CMD_OPTS_UTF8)));
}

void CLoginOperation::AddResults(CommMessage& request) const {
    if (!m_loginMessage.empty())
        request.AddText(ItemLoginMessage, m_loginMessage);
}
