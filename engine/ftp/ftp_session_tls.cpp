// TLS of the FTP session: the control connection's handshake, the certificate check and its
// question, and the protection of the data connections.

#include <openssl/x509.h>

#include "common/string_table.h"
#include "engine/dialogue_log.h"
#include "engine/ftp/ftp_session.h"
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

CFtpSession::Next CFtpSession::StartTls() {
    m_tlsContext = std::make_unique<CTlsContext>();
    if (!m_control || Interrupted()) {
        FailConnection(m_control ? SOCKERR_INTR : SOCKERR_NOTCONN);
        return m_operation->OnTlsStarted(false);
    }
    return ControlHandshake(m_control->StartTls(m_tlsContext->Get(), m_host, nullptr));
}

CFtpSession::Next CFtpSession::ControlHandshake(CCommSocket::Io io) {
    switch (io) {
    case CCommSocket::Io::Done:
        break;
    case CCommSocket::Io::Wait:
        return Await(Wait::ControlTls, m_control->Fd(), m_control->Wants());
    case CCommSocket::Io::Failed:
        FailConnection(m_control->LastError());
        return m_operation->OnTlsStarted(false);
    }
    switch (CertificateAccepted(m_control->Tls()->Certificate())) {
    case Trust::Accepted:
        return Secured();
    case Trust::Refused:
        return m_operation->OnTlsStarted(false);
    case Trust::Asked:
        break;
    }
    // The login waits in this state; other sessions go on meanwhile.
    return Await(Wait::Question, -1, 0, false);
}

CFtpSession::Next CFtpSession::Secured() {
    Log(LOG_STATUS, FormatString(IDS_TLS_ENCRYPTED,
                                 {m_control->Tls()->Protocol(), m_control->Tls()->Cipher()}));
    if (CEngineStatus* status = Status())
        status->SetEncrypted(true);
    return m_operation->OnTlsStarted(true);
}

CFtpSession::Trust CFtpSession::CertificateAccepted(const TlsCertificate& certificate) {
    if (certificate.trusted)
        return Trust::Accepted;
    if (certificate.present && !certificate.fingerprint.empty() &&
        certificate.fingerprint == m_acceptedCertificate) {
        Log(LOG_STATUS, std::string(LoadString(IDS_CERT_ACCEPTED_EARLIER)));
        return Trust::Accepted;
    }
    std::string reason = ReasonText(certificate.verifyResult, m_host);
    if (!m_acceptedCertificate.empty())
        reason = std::string(LoadString(IDS_CERT_REASON_CHANGED)) + "  " + reason;
    Log(LOG_FAILURE, reason);
    if (!m_canAsk) {
        const std::string why = FormatString(IDS_CERT_NOBODY_TO_ASK, {certificate.fingerprint});
        Log(LOG_FAILURE, why);
        m_operation->Record(ErrorConnection, IDS_CERT_NOT_TRUSTED, &why);
        return Trust::Refused;
    }
    // Taken for this connection only: the window keeps the answer and sends it back with the
    // server's details, which then leave this connection open.
    m_askedAbout = certificate;
    const std::uint32_t number = m_services.NextQuestion();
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
        const std::string why = FormatString(IDS_CERT_REFUSED_BY_USER, {certificate.fingerprint});
        m_operation->Record(ErrorConnection, IDS_CERT_NOT_TRUSTED, &why);
        return Trust::Refused;
    }
    m_question = number;
    return Trust::Asked;
}

bool CFtpSession::Answer(std::uint32_t number, bool accepted) {
    // An answer to an earlier question (one given up on) is dropped.
    if (!Busy() || m_wait != Wait::Question || number != m_question)
        return false;
    m_wait = Wait::None;
    Resume(AnswerCame(accepted));
    return true;
}

CFtpSession::Next CFtpSession::AnswerCame(bool accepted) {
    m_question = 0;
    if (accepted)
        return Secured();
    const std::string why = FormatString(IDS_CERT_REFUSED_BY_USER, {m_askedAbout.fingerprint});
    m_operation->Record(ErrorConnection, IDS_CERT_NOT_TRUSTED, &why);
    return m_operation->OnTlsStarted(false);
}

CFtpSession::Next CFtpSession::SecureData(CCommSocket::Io io) {
    if (!m_protectData)
        return m_operation->OnDataOpened();
    if (!m_data->Tls() && io == CCommSocket::Io::Done) {
        if (Interrupted()) {
            m_data.reset();
            return m_operation->OnDataFailed(SOCKERR_INTR);
        }
        TlsSessionPtr session;
        if (m_options.reuseTlsSession && m_control && m_control->Tls())
            session = m_control->Tls()->Session();
        io = m_data->StartTls(m_tlsContext ? m_tlsContext->Get() : nullptr, m_host, session);
    }
    switch (io) {
    case CCommSocket::Io::Done:
        return DataChecked();
    case CCommSocket::Io::Wait:
        return Await(Wait::DataTls, m_data->Fd(), m_data->Wants());
    case CCommSocket::Io::Failed:
        break;
    }
    const int error = m_data->LastError();
    m_data.reset();
    return m_operation->OnDataFailed(error);
}

CFtpSession::Next CFtpSession::DataChecked() {
    // The data connection's certificate is not checked by the handshake: the connection must
    // be a resumption of the control connection's checked session, or show the very
    // certificate the control connection showed. Anything else could be another party.
    const CTlsChannel* tls = m_data->Tls();
    if (tls && tls->Resumed())
        return m_operation->OnDataOpened();
    if (tls && m_control && m_control->Tls()) {
        const TlsCertificate controlCertificate = m_control->Tls()->Certificate();
        const TlsCertificate dataCertificate = tls->Certificate();
        if (controlCertificate.present && dataCertificate.present &&
            controlCertificate.fingerprint == dataCertificate.fingerprint)
            return m_operation->OnDataOpened();
    }
    Log(LOG_FAILURE, std::string(LoadString(IDS_TLS_DATA_UNCHECKED)));
    m_data.reset();
    return m_operation->OnDataFailed(0, IDS_TLS_DATA_UNCHECKED);
}
