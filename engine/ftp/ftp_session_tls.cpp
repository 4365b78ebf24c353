// TLS of the FTP session: the control connection's handshake, the certificate check and its
// question, and the protection of the data connections.

#include <openssl/x509.h>
#include <vector>

#include "common/string_table.h"
#include "engine/dialogue_log.h"
#include "engine/ftp/ftp_session.h"
#include "engine/message_queue.h"
#include "net/socket_errors.h"

namespace {

// Why the trust store did not vouch for a certificate, in words.
std::string ReasonText(long verifyResult, const std::string& host) {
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

bool CFtpSession::SecureControl(COperation& operation) {
    m_tlsContext = std::make_unique<CTlsContext>();
    if (!m_control || !m_control->StartTls(m_tlsContext->Get(), m_host, nullptr)) {
        FailConnection(operation, m_control ? m_control->LastError() : SOCKERR_NOTCONN);
        return false;
    }
    if (!CertificateAccepted(operation, m_control->Tls()->Certificate()))
        return false;
    Log(LOG_STATUS, FormatString(IDS_TLS_ENCRYPTED,
                                 {m_control->Tls()->Protocol(), m_control->Tls()->Cipher()}));
    if (CEngineStatus* status = m_services.Status())
        status->SetEncrypted(true);
    return true;
}

bool CFtpSession::CertificateAccepted(COperation& operation, const TlsCertificate& certificate) {
    if (certificate.trusted)
        return true;
    if (certificate.present && !certificate.fingerprint.empty() &&
        certificate.fingerprint == m_acceptedCertificate) {
        Log(LOG_STATUS, std::string(LoadString(IDS_CERT_ACCEPTED_EARLIER)));
        return true;
    }
    std::string reason = ReasonText(certificate.verifyResult, m_host);
    if (!m_acceptedCertificate.empty())
        reason = std::string(LoadString(IDS_CERT_REASON_CHANGED)) + "  " + reason;
    Log(LOG_FAILURE, reason);
    if (!m_canAsk) {
        const std::string why = FormatString(IDS_CERT_NOBODY_TO_ASK, {certificate.fingerprint});
        Log(LOG_FAILURE, why);
        operation.Record(ErrorConnection, IDS_CERT_NOT_TRUSTED, &why);
        return false;
    }
    // Taken for this connection only: the window keeps the answer and sends it back with the
    // server's details, which then leave this connection open.
    if (AskAboutCertificate(certificate, reason))
        return true;
    const std::string why = FormatString(IDS_CERT_REFUSED_BY_USER, {certificate.fingerprint});
    operation.Record(ErrorConnection, IDS_CERT_NOT_TRUSTED, &why);
    return false;
}

bool CFtpSession::AskAboutCertificate(const TlsCertificate& certificate,
                                      const std::string& reason) {
    const std::uint32_t number = ++m_questions;
    CommMessage* question = CommMessage::Create();
    question->Init(m_request->senderThread, number, MsgCertificateQuestion, 0,
                   m_request->replyWindow);
    question->stepToken = m_request->stepToken;
    question->AddText(ItemArg1, certificate.fingerprint);
    question->AddText(ItemArg2, certificate.subject);
    question->AddText(ItemArg3, certificate.issuer);
    question->AddText(ItemCertificateReason, reason);
    const bool built = question->ok;
    if (!question->Post()) {
        // Nobody is there to answer.
        if (built)
            CommMessage::Free(question);
        return false;
    }
    // Messages that are not the answer wait, in order, until it has come.
    CMessageQueue& queue = m_services.ThreadQueue();
    std::vector<ThreadMessage> later;
    bool accepted = false;
    for (bool waiting = true; waiting;) {
        std::optional<ThreadMessage> message = queue.Wait();
        if (!message)
            break;
        switch (message->number) {
        case WM_COMM_CANCEL: {
            // A cancel of another request (one still queued) waits for the thread's loop.
            std::uint32_t running = 0;
            m_request->GetU32(ItemRequestId, running);
            if (message->requestId != 0 && message->requestId != running) {
                later.push_back(*message);
                break;
            }
            waiting = false;
            break;
        }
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
    queue.DrainCancelFd();
    for (const ThreadMessage& message : later)
        queue.Post(message);
    return accepted;
}

int CFtpSession::SecureData(CCommSocket& data, std::int32_t& messageId) {
    if (!m_protectData)
        return 0;
    TlsSessionPtr session;
    if (m_options.reuseTlsSession && m_control && m_control->Tls())
        session = m_control->Tls()->Session();
    if (!data.StartTls(m_tlsContext ? m_tlsContext->Get() : nullptr, m_host, session))
        return data.LastError();
    // The data connection's certificate is not checked by the handshake: the connection must
    // be a resumption of the control connection's checked session, or show the very
    // certificate the control connection showed. Anything else could be another party.
    const CTlsChannel* tls = data.Tls();
    if (tls && tls->Resumed())
        return 0;
    if (tls && m_control && m_control->Tls()) {
        const TlsCertificate controlCertificate = m_control->Tls()->Certificate();
        const TlsCertificate dataCertificate = tls->Certificate();
        if (controlCertificate.present && dataCertificate.present &&
            controlCertificate.fingerprint == dataCertificate.fingerprint)
            return 0;
    }
    Log(LOG_FAILURE, std::string(LoadString(IDS_TLS_DATA_UNCHECKED)));
    messageId = IDS_TLS_DATA_UNCHECKED;
    return 0;
}
