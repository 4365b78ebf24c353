/*
 * Drives the stages shared by operations that use a data connection: set-up, the derived class's
 * own commands, and the final reply. Events from the host enter through the On... methods; while
 * m_setup is busy they feed it, and FromSetup turns its result into the next step or calls
 * OnDataPortOpen. A derived class then issues its command, moves the data and ends with
 * AwaitFinalReply, which stores the outcome that OnFinalReply weighs against the server's reply.
 */
#include "engine/ftp/data_operation.h"

#include <cerrno>

#include "common/string_table.h"
#include "engine/ftp/transfer_meter.h"
#include "engine/local_file_reason.h"
#include "net/socket_errors.h"

CDataOperation::CDataOperation(IOperationHost& host, FtpConnectionState& connection,
                               const FtpDataSettings& settings)
    : COperation(host), m_connection(connection), m_settings(settings),
      m_setup(*this, host, connection, settings) {}

OperationStep CDataOperation::SetUpData(bool closeData) {
    // Start() returns Busy in each of its branches, so this is the set-up's own first step and not
    // one from OnDataPortOpen.
    OperationStep step = FromSetup(m_setup.Start());
    step.closeData = closeData;
    return step;
}

OperationStep CDataOperation::FromSetup(CDataPortSetup::Result result) {
    switch (result.state) {
    case CDataPortSetup::State::Busy:
        return std::move(result.step);
    case CDataPortSetup::State::Open:
        return OnDataPortOpen();
    case CDataPortSetup::State::Failed:
        break;
    }
    // The set-up has recorded the cause or received -1; here only the data socket remains to be
    // closed.
    OperationStep failed = OperationStep::Fail();
    failed.closeData = true;
    return failed;
}

OperationStep CDataOperation::OnReply(int code, const std::string& text) {
    // The order decides who owns a reply: the set-up first, then the awaited final reply, and only
    // then the derived class.
    if (m_setup.Busy())
        return FromSetup(m_setup.OnReply(code, text));
    if (m_awaitingFinal)
        return OnFinalReply(code, text);
    return OnCommandReply(code, text);
}

OperationStep CDataOperation::OnDataConnected(int socketError) {
    return FromSetup(m_setup.OnDataConnected(socketError));
}

OperationStep CDataOperation::OnListening(const std::string& portLine) {
    return FromSetup(m_setup.OnListening(portLine));
}

OperationStep CDataOperation::OnListenFailed(std::int32_t errorClass, int socketError) {
    return FromSetup(m_setup.OnListenFailed(errorClass, socketError));
}

OperationStep CDataOperation::OpenData() {
    OperationStep step;
    step.kind = OperationStep::Kind::OpenData;
    step.waitingFor = IDS_WAITING_DATA_CONNECTION;
    return step;
}

CDataOperation::DataOutcome CDataOperation::DataFailure(int socketError, std::int32_t messageId) {
    // A message id wins over the socket error, even over SOCKERR_INTR.
    if (messageId != 0) {
        Record(ErrorLocal, messageId);
        return DataOutcome::Failed;
    }
    // Nothing is recorded for a cancel here; OnFinalReply adds the abort message when the reply
    // arrives.
    if (socketError == SOCKERR_INTR)
        return DataOutcome::Interrupted;
    Record(OperationError{ErrorLocal, 0, socketError, std::nullopt});
    return DataOutcome::Failed;
}

CDataOperation::DataOutcome CDataOperation::FailLocalFile(const std::string& localPath,
                                                          unsigned reason) {
    const std::string why = localPath + std::string(LoadString(LocalFileReason(reason, errno)));
    Record(ErrorLocal, IDS_ERROR_CREATING_FILE, &why);
    return DataOutcome::Failed;
}

bool CDataOperation::Accepted(int code, const std::string& text, std::int32_t refusal) {
    if (code == -1)
        return false;
    if (IsRefusal(code)) {
        Record(ErrorRefused, refusal, &text);
        return false;
    }
    return true;
}

OperationStep CDataOperation::AwaitFinalReply(DataOutcome outcome, unsigned abortMessage,
                                              TransferRecord* record, std::int64_t done,
                                              std::int64_t milliseconds) {
    // From here the next reply goes to OnFinalReply. `record` is kept as a bare pointer, so it
    // must stay alive until then.
    m_awaitingFinal = true;
    m_outcome = outcome;
    m_abortMessage = abortMessage;
    m_record = record;
    m_done = done;
    m_milliseconds = milliseconds;
    m_host.SetStatus(COMMS_WAITING_ACK);
    OperationStep step = OperationStep::Await(IDS_WAITING_FINAL_REPLY);
    step.closeData = true;
    return step;
}

OperationStep CDataOperation::OnFinalReply(int code, const std::string& text) {
    // Cleared first, so that replies to commands OnConfirmed may start reach OnCommandReply again.
    m_awaitingFinal = false;
    const bool dataEnded = m_outcome == DataOutcome::Success;
    // Data that ended is complete only once the server says so: a server that dies half way
    // ends the data connection just as one that sent everything does.
    if (dataEnded && !(code >= 200 && code < 300) && m_record)
        KeepRestart(*m_record, m_done, m_milliseconds);
    if (code == -1) {
        // The connection's failure is recorded; a transfer whose data ended is told apart
        // from a lost connection, unless the wait timed out, which says more.
        if (dataEnded && m_record && !Errors().empty() &&
            Errors().front().messageId != IDS_TIMED_OUT) {
            ClearErrors();
            const std::string detail(LoadString(IDS_TRANSFER_UNCONFIRMED));
            Record(ErrorConnection, IDS_TRANSFER_INCOMPLETE, &detail);
        }
        return OperationStep::Fail();
    }
    // After data that ended, a 226 passes on to OnConfirmed, while a 426 or a stray 150 fails with
    // the abort message and the server's text. An interrupted transfer fails here even on a 226.
    if (IsRefusal(code) || m_outcome == DataOutcome::Interrupted || (dataEnded && code < 200)) {
        Record(ErrorRefused, static_cast<std::int32_t>(m_abortMessage), &text);
        return OperationStep::Fail();
    }
    // The data failed although the server is content; DataFailure or FailLocalFile has recorded
    // why, so nothing is added.
    if (!dataEnded)
        return OperationStep::Fail();
    return OnConfirmed();
}
