// TLS of the FTP session: the control connection's handshake, the certificate question the
// login asks, and the protection of the data connections.

#include "common/string_table.h"
#include "engine/dialogue_log.h"
#include "engine/ftp/ftp_session.h"
#include "net/socket_errors.h"

CFtpSession::Next CFtpSession::StartTls() {
    m_tlsContext = std::make_unique<CTlsContext>();
    if (!m_control || Interrupted()) {
        FailConnection(m_control ? SOCKERR_INTR : SOCKERR_NOTCONN);
        return m_operation->OnTlsStarted(nullptr);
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
        return m_operation->OnTlsStarted(nullptr);
    }
    const TlsCertificate certificate = m_control->Tls()->Certificate();
    return m_operation->OnTlsStarted(&certificate);
}

void CFtpSession::ControlEncrypted() {
    if (!m_control || !m_control->Tls())
        return;
    Log(LOG_STATUS, FormatString(IDS_TLS_ENCRYPTED,
                                 {m_control->Tls()->Protocol(), m_control->Tls()->Cipher()}));
    if (CEngineStatus* status = Status())
        status->SetEncrypted(true);
}

CFtpSession::Next CFtpSession::AskCertificate(const OperationStep& step) {
    const std::uint32_t number = m_services.NextQuestion();
    CommMessage* question = CommMessage::Create();
    question->Init(m_request->senderThread, number, MsgCertificateQuestion, 0,
                   m_request->replyWindow);
    question->stepToken = m_request->stepToken;
    question->AddText(ItemArg1, step.certificate.fingerprint);
    question->AddText(ItemArg2, step.certificate.subject);
    question->AddText(ItemArg3, step.certificate.issuer);
    question->AddText(ItemCertificateReason, step.reason);
    const bool built = question->ok;
    if (!question->Post()) {
        // Nobody is there to answer.
        if (built)
            CommMessage::Free(question);
        return m_operation->OnAnswer(false);
    }
    // The login waits in this state; other sessions go on meanwhile.
    m_question = number;
    return Await(Wait::Question, -1, 0, false);
}

bool CFtpSession::Answer(std::uint32_t number, bool accepted) {
    // An answer to an earlier question (one given up on) is dropped.
    if (!Busy() || m_wait != Wait::Question || number != m_question)
        return false;
    m_wait = Wait::None;
    m_question = 0;
    Resume(m_operation->OnAnswer(accepted));
    return true;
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
