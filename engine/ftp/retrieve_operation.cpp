#include "engine/ftp/retrieve_operation.h"

#include <cstring>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "common/string_table.h"
#include "engine/ftp/local_file_io.h"
#include "engine/ftp/transfer_commands.h"

CRetrieveOperation::CRetrieveOperation(IOperationHost& host, FtpConnectionState& connection,
                                       const FtpDataSettings& settings, TransferRecord* record,
                                       std::string remotePath, std::string localPath)
    : CDataOperation(host, connection, settings), m_requestRecord(record),
      m_record(record ? *record : m_missing), m_remotePath(std::move(remotePath)),
      m_localPath(std::move(localPath)) {}

OperationStep CRetrieveOperation::Start() {
    m_host.SetStatus(COMMS_TRANSFERRING);
    // The partial file is taken before the server is asked for anything, so a target that
    // another transfer is writing is left to it and nothing is sent for this one.
    if (!m_record.toWindow) {
        const std::int64_t offset = StartOffset(m_record);
        switch (m_file.Open(m_localPath, true)) {
        case CPartialFile::OpenResult::InUse:
            FailLocalFile(m_localPath, IDS_LOCAL_IN_USE);
            return OperationStep::Fail();
        case CPartialFile::OpenResult::Failed:
            FailLocalFile(m_localPath,
                          offset != 0 ? IDS_LOCAL_NOT_OPENED_RESUME : IDS_LOCAL_NOT_CREATED);
            return OperationStep::Fail();
        case CPartialFile::OpenResult::Open:
            break;
        }
    }
    return SetUpData();
}

OperationStep CRetrieveOperation::OnDataPortOpen() {
    m_state = State::Type;
    return OperationStep::Send(TypeCommand(m_record));
}

OperationStep CRetrieveOperation::OnCommandReply(int code, const std::string& text) {
    switch (m_state) {
    case State::Type:
        if (!Accepted(code, text, IDS_TYPE_REFUSED))
            return OperationStep::Fail();
        if (StartOffset(m_record) == 0)
            return Retr();
        m_state = State::Rest;
        return OperationStep::Send(RestartCommand(m_record));
    case State::Rest:
        if (IsRefusal(code))
            m_record.restartOffset = -1; // the transfer cannot be resumed: not offered again
        if (!Accepted(code, text, IDS_TRANSFER_REFUSED))
            return OperationStep::Fail();
        return Retr();
    case State::Retr:
        if (!Accepted(code, text, IDS_TRANSFER_REFUSED))
            return OperationStep::Fail();
        if (!m_record.toWindow)
            m_host.StartTransferDisplay({m_remotePath, m_localPath, false, StartOffset(m_record)});
        m_host.SetStatus(COMMS_TRANSFERRING);
        m_state = State::Data;
        return OpenData();
    default:
        return OperationStep::Fail();
    }
}

OperationStep CRetrieveOperation::Retr() {
    m_state = State::Retr;
    return OperationStep::Send(CommandLine(IDS_CMD_RETR, m_remotePath));
}

OperationStep CRetrieveOperation::Receive(char* buffer, std::size_t capacity) {
    OperationStep step;
    step.kind = OperationStep::Kind::ReceiveData;
    step.buffer = buffer;
    step.capacity = capacity;
    step.waitingFor = IDS_WAITING_DATA;
    return step;
}

OperationStep CRetrieveOperation::OnDataOpened() {
    const std::int64_t offset = StartOffset(m_record);
    const std::int64_t earlier = offset != 0 ? m_record.milliseconds : 0;
    if (m_record.toWindow) {
        m_receiving = true;
        m_delivered = offset;
        m_buffer.resize(kWindowBuffer);
        m_meter = CTransferMeter(offset, earlier, m_record.expectedSize);
        return Receive(m_buffer.data(), m_buffer.size());
    }
    // The data goes into the partial file, which takes the target's place once the server has
    // confirmed the transfer. It is emptied or cut only now that the server has taken the
    // request. Anything after a restart offset may be incomplete: it is cut off and received
    // again.
    if (offset != 0 ? !CutToOffset(m_file.Fd(), offset) : !EmptyFile(m_file.Fd()))
        return Finish(FailLocalFile(m_localPath, offset != 0 ? IDS_LOCAL_NOT_OPENED_RESUME
                                                             : IDS_LOCAL_NOT_CREATED));
    m_receiving = true;
    m_buffer.resize(m_settings.fileBuffer);
    m_meter = CTransferMeter(offset, earlier, m_record.expectedSize);
    return Receive(m_buffer.data(), m_buffer.size());
}

OperationStep CRetrieveOperation::WriteFailed() {
    m_meter.KeepRestart(m_record);
    return Finish(FailLocalFile(m_localPath, IDS_LOCAL_NOT_CREATED));
}

OperationStep CRetrieveOperation::OnData(std::size_t got) {
    if (m_record.toWindow)
        return ToWindow(got);
    const std::string_view piece =
        AsTransferred(m_record.Ascii(), m_text, m_buffer.data(), got, m_converted);
    if (!WriteAll(m_file.Fd(), piece.data(), piece.size()))
        return WriteFailed();
    m_meter.Add(m_host, static_cast<std::int64_t>(got));
    return Receive(m_buffer.data(), m_buffer.size());
}

OperationStep CRetrieveOperation::OnDataEnded() {
    if (m_record.toWindow)
        return ToWindow(0);
    m_converted.clear();
    m_text.Finish(m_converted);
    if (!WriteAll(m_file.Fd(), m_converted.data(), m_converted.size()))
        return WriteFailed();
    return Finish(DataOutcome::Success, m_meter.Done());
}

OperationStep CRetrieveOperation::OnDataFailed(int socketError, std::int32_t messageId) {
    // A connection that broke once data flowed keeps where to restart; the window's restart
    // is where its posted pieces end.
    if (m_receiving && !m_record.toWindow)
        m_meter.KeepRestart(m_record);
    else if (m_receiving && m_meter.Done() != 0)
        m_meter.KeepRestart(m_record, m_delivered);
    return Finish(DataFailure(socketError, messageId));
}

void CRetrieveOperation::PostPiece(const char* bytes, std::size_t length) {
    m_host.PostToRequester(MsgDataChunk, [&](CommMessage& chunk) {
        if (m_requestRecord)
            chunk.transfer = *m_requestRecord;
        std::vector<char> piece(bytes, bytes + length);
        piece.push_back('\0');
        chunk.AddItem(ItemArg2, piece.size(), piece.data());
    });
}

OperationStep CRetrieveOperation::ToWindow(std::size_t got) {
    char* buffer = m_buffer.data();
    m_pending += got;
    // Whole kilobytes of the wire while data flows; the rest when it ends. Text is shown with
    // local line ends.
    if (m_pending >= kRestartUnit || (got == 0 && m_pending >= 1)) {
        const std::size_t piece = got > 0 ? m_pending / kRestartUnit * kRestartUnit : m_pending;
        std::string_view shown =
            AsTransferred(m_record.Ascii(), m_text, buffer, piece, m_converted);
        if (got == 0 && m_record.Ascii()) {
            m_text.Finish(m_converted);
            shown = m_converted;
        }
        PostPiece(shown.data(), shown.size());
        m_delivered += static_cast<std::int64_t>(piece);
        std::memmove(buffer, buffer + piece, m_pending - piece);
        m_pending -= piece;
    } else if (got == 0 && m_record.Ascii()) {
        // A CR held back at the end of the last piece.
        m_converted.clear();
        m_text.Finish(m_converted);
        if (!m_converted.empty())
            PostPiece(m_converted.data(), m_converted.size());
    }
    if (got == 0)
        return Finish(DataOutcome::Success, m_delivered);
    m_meter.Add(m_host, static_cast<std::int64_t>(got));
    return Receive(buffer + m_pending, m_buffer.size() - m_pending);
}

OperationStep CRetrieveOperation::Finish(DataOutcome outcome, std::int64_t done) {
    m_receiving = false;
    if (outcome == DataOutcome::Success)
        m_count = {done, m_meter.Milliseconds()};
    return AwaitFinalReply(outcome, IDS_RETRIEVE_ABORTED, &m_record, m_count.done,
                           m_count.milliseconds);
}

OperationStep CRetrieveOperation::OnConfirmed() {
    // Only a binary transfer's bytes can be counted against the server's size: ASCII changes
    // line ends on the way. More than the size is a file that grew since it was listed.
    const std::int64_t done = m_count.done;
    if (m_record.sizeKnown && !m_record.Ascii() && done < m_record.expectedSize) {
        KeepRestart(m_record, done, m_count.milliseconds);
        const std::string detail =
            FormatString(IDS_TRANSFER_SHORT_DETAIL,
                         {std::to_string(done), std::to_string(m_record.expectedSize)});
        Record(ErrorRefused, IDS_TRANSFER_INCOMPLETE, &detail);
        return OperationStep::Fail();
    }
    if (m_record.toWindow)
        return OperationStep::Finished();
    // Only now does the retrieved file take the target's place; an old file of that name stays
    // as it was until this moment.
    if (!m_file.Complete() || !m_file.Close()) {
        FailLocalFile(m_localPath, IDS_LOCAL_NOT_CREATED);
        return OperationStep::Fail();
    }
    return OperationStep::Finished();
}
