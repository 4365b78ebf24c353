#include "engine/ftp/send_operation.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/ftp/transfer_commands.h"

CSendOperation::CSendOperation(IOperationHost& host, FtpConnectionState& connection,
                               const FtpDataSettings& settings, TransferRecord* record,
                               std::string remoteName, std::string localPath)
    : CDataOperation(host, connection, settings), m_record(record ? *record : m_missing),
      m_remoteName(std::move(remoteName)), m_localPath(std::move(localPath)) {}

OperationStep CSendOperation::Start() {
    m_host.SetStatus(COMMS_TRANSFERRING);
    return SetUpData();
}

OperationStep CSendOperation::OnDataPortOpen() {
    m_state = State::Type;
    return OperationStep::Send(TypeCommand(m_record));
}

OperationStep CSendOperation::OnCommandReply(int code, const std::string& text) {
    switch (m_state) {
    case State::Type:
        if (!Accepted(code, text, IDS_TYPE_REFUSED))
            return OperationStep::Fail();
        if (StartOffset(m_record) == 0)
            return Stor();
        m_state = State::Rest;
        return OperationStep::Send(RestartCommand(m_record));
    case State::Rest:
        if (IsRefusal(code))
            m_record.restartOffset = -1; // the transfer cannot be resumed: not offered again
        if (!Accepted(code, text, IDS_TRANSFER_REFUSED))
            return OperationStep::Fail();
        return Stor();
    case State::Stor: {
        if (!Accepted(code, text, IDS_TRANSFER_REFUSED))
            return OperationStep::Fail();
        m_host.StartTransferDisplay({m_localPath, m_remoteName, true, StartOffset(m_record)});
        m_host.SetStatus(COMMS_TRANSFERRING);
        m_state = State::Data;
        struct stat info {};
        if (!m_file.Open(m_localPath, O_RDONLY) || ::fstat(m_file.Fd(), &info) != 0)
            return Finish(FailLocalFile(m_localPath, IDS_LOCAL_NOT_OPENED_SEND));
        m_length = info.st_size;
        // Resume where the server's copy ends; an offset past our end sends nothing more rather
        // than the whole file again after it.
        const std::int64_t offset = std::min<std::int64_t>(StartOffset(m_record), m_length);
        if (::lseek(m_file.Fd(), offset, SEEK_SET) < 0)
            return Finish(FailLocalFile(m_localPath, IDS_LOCAL_NOT_OPENED_SEND));
        m_offset = offset;
        return OpenData();
    }
    default:
        return OperationStep::Fail();
    }
}

OperationStep CSendOperation::Stor() {
    m_state = State::Stor;
    return OperationStep::Send(CommandLine(IDS_CMD_STOR, m_remoteName));
}

OperationStep CSendOperation::OnDataOpened() {
    m_buffer.resize(m_settings.fileBuffer);
    m_meter = CTransferMeter(m_offset, m_offset >= 1 ? m_record.milliseconds : 0, m_length);
    m_sending = true;
    return NextPiece();
}

OperationStep CSendOperation::NextPiece() {
    ssize_t got = 0;
    do
        got = ::read(m_file.Fd(), m_buffer.data(), m_buffer.size());
    while (got < 0 && errno == EINTR);
    if (got < 0) {
        m_sending = false;
        return Finish(FailLocalFile(m_localPath, IDS_LOCAL_NOT_OPENED_SEND));
    }
    OperationStep step;
    step.waitingFor = IDS_WAITING_DATA;
    if (got == 0) {
        // Closing the data connection tells the server the file is complete; over TLS the
        // close_notify says so first, and a server may take the file as cut off without it.
        step.kind = OperationStep::Kind::EndData;
        return step;
    }
    m_pieceBytes = static_cast<std::size_t>(got);
    step.kind = OperationStep::Kind::SendData;
    step.data = AsTransferred(m_record.Ascii(), m_text, m_buffer.data(), m_pieceBytes, m_converted);
    return step;
}

OperationStep CSendOperation::OnDataSent() {
    m_meter.Add(m_host, static_cast<std::int64_t>(m_pieceBytes));
    return NextPiece();
}

OperationStep CSendOperation::OnDataEnded() {
    m_sending = false;
    m_countDone = m_meter.Done();
    m_countMilliseconds = m_meter.Milliseconds();
    return Finish(DataOutcome::Success);
}

OperationStep CSendOperation::OnDataFailed(int socketError, std::int32_t messageId) {
    if (m_sending)
        m_meter.KeepRestart(m_record);
    m_sending = false;
    return Finish(DataFailure(socketError, messageId));
}

OperationStep CSendOperation::Finish(DataOutcome outcome) {
    return AwaitFinalReply(outcome, IDS_SEND_ABORTED, &m_record, m_countDone, m_countMilliseconds);
}
