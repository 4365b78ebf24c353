#pragma once

#include <string>
#include <vector>

#include "engine/ftp/data_operation.h"
#include "engine/ftp/transfer_meter.h"
#include "engine/line_end_converter.h"
#include "engine/partial_file.h"
#include "engine/transfer_record.h"

// A retrieve: the partial file taken first, the data connection, TYPE, REST when resuming,
// RETR, and the data into the partial file (or to the requester's window in pieces); the file
// takes its target's place once the server has confirmed it and, when its size is known, all
// of it came.
class CRetrieveOperation : public CDataOperation {
public:
    // `record`: the request's (null when it has none), copied onto the window's pieces.
    CRetrieveOperation(IOperationHost& host, FtpConnectionState& connection,
                       const FtpDataSettings& settings, TransferRecord* record,
                       std::string remotePath, std::string localPath);

    OperationStep Start() override;
    OperationStep OnDataOpened() override;
    OperationStep OnData(std::size_t got) override;
    OperationStep OnDataEnded() override;
    OperationStep OnDataFailed(int socketError, std::int32_t messageId = 0) override;

private:
    enum class State { Setup, Type, Rest, Retr, Data };
    OperationStep OnDataPortOpen() override;
    OperationStep OnCommandReply(int code, const std::string& text) override;
    OperationStep OnConfirmed() override;
    OperationStep Retr();
    OperationStep Receive(char* buffer, std::size_t capacity);
    OperationStep Finish(DataOutcome outcome, std::int64_t done = 0);
    OperationStep WriteFailed();
    // The window's pieces: whole kilobytes of the wire while data flows, the rest when it ends.
    OperationStep ToWindow(std::size_t got);
    void PostPiece(const char* bytes, std::size_t length);

    TransferRecord* m_requestRecord;
    TransferRecord m_missing;
    TransferRecord& m_record;
    std::string m_remotePath;
    std::string m_localPath;
    State m_state = State::Setup;
    CPartialFile m_file;
    CTransferMeter m_meter;
    CLineEndConverter m_text{CLineEndConverter::Direction::ToLocal};
    std::string m_converted;
    std::vector<char> m_buffer;
    // To the window: bytes waiting in the buffer for a whole kilobyte, and those posted.
    static constexpr std::size_t kWindowBuffer = 4096;
    std::size_t m_pending = 0;
    std::int64_t m_delivered = 0;
    // Data flows (a failure keeps where to restart), and what the ended data came to.
    bool m_receiving = false;
    struct Count {
        std::int64_t done = 0;
        std::int64_t milliseconds = 0;
    } m_count;
};
