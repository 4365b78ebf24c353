// TLS of the FTP session: AUTH TLS on the control connection, the certificate check and its
// question, and the protection of the data connections.

#include <openssl/x509.h>
#include <vector>

#include "common/string_table.h"
#include "engine/ftp_comm_thread.h"
#include "net/socket_errors.h"

namespace {

// Why the trust store did not vouch for a certificate, in words.
std::string ReasonText(long verifyResult, const std::string& host) {
    // The verify codes fall into four texts: wrong name, unknown issuer, validity dates, and the
    // rest in OpenSSL's own wording. Self-signed and missing-issuer codes share one text, since in
    // each of them the chain does not end at an issuer the store knows.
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

} // namespace

// True means the session may go on, and that includes going on in plain text when TLS is optional
// and the server declines it. False ends the attempt.
bool CftpCommThread::SecureControl(CommMessage& request) {
    // Cleared before the first return, so a new connection cannot inherit the context or the data
    // protection agreed on the one before. Only ProtectData sets m_protectData again.
    m_tlsContext.reset();
    m_protectData = false;
    if (m_tlsMode == TlsMode::Plain)
        return true;
    std::string reply;
    const int code = SendCommand(std::string(LoadString(IDS_CMD_AUTH_TLS)), request, reply);
    if (code == -1)
        return false;
    // Replies from 200 to 399 count as consent, so 234 goes on to the handshake while 502 is a
    // refusal. After a tolerated refusal m_tlsContext stays null and the control connection stays
    // plain.
    if (code < 200 || code > 399) {
        if (m_tlsMode == TlsMode::Require) {
            ReportError(ErrorConnection, request, IDS_TLS_REQUIRED_REFUSED, &reply);
            return false;
        }
        Log(LOG_STATUS, std::string(LoadString(IDS_TLS_NOT_OFFERED)));
        return true;
    }
    // The context lives as long as the session's TLS, because SecureData starts the data
    // connections from it too. The null last argument means there is no earlier session to resume.
    m_tlsContext = std::make_unique<CTlsContext>();
    if (!m_control->StartTls(m_tlsContext->Get(), m_host, nullptr)) {
        FailConnection(request, m_control->LastError());
        return false;
    }
    // A finished handshake says nothing about trust: StartTls also succeeds with a certificate the
    // store rejects. The decision falls here, before the connection is reported as encrypted.
    if (!CertificateAccepted(request, m_control->Tls()->Certificate()))
        return false;
    Log(LOG_STATUS, FormatString(IDS_TLS_ENCRYPTED,
                                 {m_control->Tls()->Protocol(), m_control->Tls()->Cipher()}));
    if (m_frameAlive && m_options.status)
        m_options.status->SetEncrypted(true);
    return true;
}

// Three sources are tried in order: the trust store, the fingerprint accepted earlier, and the
// user. The later ones are reached only when the earlier ones did not vouch for the certificate.
bool CftpCommThread::CertificateAccepted(CommMessage& request, const TlsCertificate& certificate) {
    if (certificate.trusted)
        return true;
    // The fingerprint must not be empty, or a missing certificate would equal an
    // m_acceptedCertificate that was never set.
    if (certificate.present && !certificate.fingerprint.empty() &&
        certificate.fingerprint == m_acceptedCertificate) {
        Log(LOG_STATUS, std::string(LoadString(IDS_CERT_ACCEPTED_EARLIER)));
        return true;
    }
    std::string reason = ReasonText(certificate.verifyResult, m_host);
    // A remembered fingerprint that did not match above means the server no longer shows the
    // certificate accepted then, so the user is told of the change first.
    if (!m_acceptedCertificate.empty())
        reason = std::string(LoadString(IDS_CERT_REASON_CHANGED)) + "  " + reason;
    Log(LOG_FAILURE, reason);
    if (!m_canAsk) {
        const std::string why = FormatString(IDS_CERT_NOBODY_TO_ASK, {certificate.fingerprint});
        Log(LOG_FAILURE, why);
        ReportError(ErrorConnection, request, IDS_CERT_NOT_TRUSTED, &why);
        return false;
    }
    // Taken for this connection only: the window keeps the answer and sends it back with the
    // server's details, which then leave this connection open.
    if (AskAboutCertificate(request, certificate, reason))
        return true;
    const std::string why = FormatString(IDS_CERT_REFUSED_BY_USER, {certificate.fingerprint});
    ReportError(ErrorConnection, request, IDS_CERT_NOT_TRUSTED, &why);
    return false;
}

// Blocks the communication thread on its own queue until the answer, a cancel, an end or the close
// of the queue. Everything but an explicit yes counts as no.
bool CftpCommThread::AskAboutCertificate(CommMessage& request, const TlsCertificate& certificate,
                                         const std::string& reason) {
    // The answer brings this number back in its spare field, so a late reply to question 1 cannot
    // accept the certificate of question 2.
    const std::uint32_t number = ++m_questions;
    CommMessage* question = CommMessage::Create();
    question->Init(request.senderThread, number, MsgCertificateQuestion, 0, request.replyWindow);
    question->stepToken = request.stepToken;
    question->AddText(ItemArg1, certificate.fingerprint);
    question->AddText(ItemArg2, certificate.subject);
    question->AddText(ItemArg3, certificate.issuer);
    question->AddText(ItemCertificateReason, reason);
    // Read before Post, because a posted message may already belong to the receiver. When Post
    // fails, a fully built message is still ours to free.
    const bool built = question->ok;
    if (!question->Post()) {
        // Nobody is there to answer.
        if (built)
            CommMessage::Free(question);
        return false;
    }
    // Messages that are not the answer wait, in order, until it has come.
    std::vector<ThreadMessage> later;
    bool accepted = false;
    for (bool waiting = true; waiting;) {
        std::optional<ThreadMessage> message = m_queue.Wait();
        if (!message)
            break;
        switch (message->number) {
        // A cancel is used up here as a no, whereas an end is also put back below, so that the
        // thread's main loop still sees it.
        case WM_COMM_CANCEL:
            waiting = false;
            break;
        case WM_COMM_END:
            later.push_back(*message);
            waiting = false;
            break;
        case WM_COMM_REQUEST:
            if (message->message && message->message->kind == MsgCertificateAnswer) {
                std::uint32_t answer = 0;
                // An answer to an earlier question (one given up on) is dropped.
                if (message->message->spare == number) {
                    message->message->GetU32(ItemArg1, answer);
                    accepted = answer == 1;
                    waiting = false;
                }
                // The answer is freed whether or not its number matched. Messages set aside keep
                // their contents, as they are posted again.
                CommMessage::Free(message->message);
                break;
            }
            later.push_back(*message);
            break;
        default:
            later.push_back(*message);
            break;
        }
    }
    // A cancel that reached the descriptor but was taken here must not end a later wait.
    m_queue.DrainCancelFd();
    // Posted only after the loop has ended: put back earlier, they would be handed out by the next
    // Wait again and the loop would spin.
    for (const ThreadMessage& message : later)
        m_queue.Post(message);
    return accepted;
}

// True means transfers may start, protected or not. It needs SecureControl to have run, since
// without TLS on the control connection there is nothing to negotiate.
bool CftpCommThread::ProtectData(CommMessage& request) {
    if (!m_control || !m_control->Tls())
        return true;
    std::string reply;
    int code = SendCommand(std::string(LoadString(IDS_CMD_PBSZ)), request, reply);
    if (code == -1)
        return false;
    // PBSZ has to come before PROT. If it is refused, PROT is not sent, and code and reply still
    // hold that refusal for the branches below.
    if (!IsRefusal(code)) {
        code = SendCommand(std::string(LoadString(IDS_CMD_PROT_P)), request, reply);
        if (code == -1)
            return false;
    }
    if (!IsRefusal(code)) {
        m_protectData = true;
        return true;
    }
    // Under Require a refusal is an error. Otherwise m_protectData keeps the false from
    // SecureControl, and files travel in plain text beside an encrypted control connection.
    if (m_tlsMode == TlsMode::Require) {
        ReportError(ErrorConnection, request, IDS_TLS_PROTECTION_REFUSED, &reply);
        return false;
    }
    Log(LOG_STATUS, std::string(LoadString(IDS_TLS_DATA_PLAIN)));
    return true;
}

bool CftpCommThread::SecureData(CCommSocket& data, CommMessage& request, DataOutcome& outcome) {
    if (!m_protectData)
        return true;
    TlsSessionPtr session;
    if (m_options.reuseTlsSession && m_control && m_control->Tls())
        session = m_control->Tls()->Session();
    if (!data.StartTls(m_tlsContext ? m_tlsContext->Get() : nullptr, m_host, session)) {
        outcome = DataFailure(data.LastError(), request);
        return false;
    }
    // The data connection's certificate is not checked by the handshake: the connection must
    // be a resumption of the control connection's checked session, or show the very
    // certificate the control connection showed. Anything else could be another party.
    const CTlsChannel* tls = data.Tls();
    if (tls && tls->Resumed())
        return true;
    if (tls && m_control && m_control->Tls()) {
        const TlsCertificate controlCertificate = m_control->Tls()->Certificate();
        const TlsCertificate dataCertificate = tls->Certificate();
        if (controlCertificate.present && dataCertificate.present &&
            controlCertificate.fingerprint == dataCertificate.fingerprint)
            return true;
    }
    ReportError(ErrorLocal, request, IDS_TLS_DATA_UNCHECKED);
    Log(LOG_FAILURE, std::string(LoadString(IDS_TLS_DATA_UNCHECKED)));
    outcome = DataOutcome::Failed;
    return false;
}
