#pragma once

#include <string>
#include <vector>

#include "engine/ftp/data_operation.h"
#include "engine/ftp/local_file_io.h"
#include "engine/ftp/transfer_meter.h"
#include "engine/line_end_converter.h"
#include "engine/transfer_record.h"

// A send: the data connection, TYPE, REST when resuming, STOR, then the local file from where
// the server's copy ends; closing the data connection tells the server the file is complete.
class CSendOperation : public CDataOperation {
public:
    CSendOperation(IOperationHost& host, FtpConnectionState& connection,
                   const FtpDataSettings& settings, TransferRecord* record, std::string remoteName,
                   std::string localPath);

    OperationStep Start() override;
    OperationStep OnDataOpened() override;
    OperationStep OnDataSent() override;
    OperationStep OnDataEnded() override;
    OperationStep OnDataFailed(int socketError, std::int32_t messageId = 0) override;

private:
    enum class State { Setup, Type, Rest, Stor, Data };
    OperationStep OnDataPortOpen() override;
    OperationStep OnCommandReply(int code, const std::string& text) override;
    OperationStep Stor();
    OperationStep NextPiece();
    OperationStep Finish(DataOutcome outcome);

    TransferRecord m_missing{.direction = TransferDirection::Send};
    TransferRecord& m_record;
    std::string m_remoteName;
    std::string m_localPath;
    State m_state = State::Setup;
    CLocalFile m_file;
    std::int64_t m_length = 0;
    std::int64_t m_offset = 0; // where this attempt starts in the file
    CTransferMeter m_meter;
    bool m_sending = false;
    std::vector<char> m_buffer;
    std::size_t m_pieceBytes = 0; // file bytes of the piece being sent
    CLineEndConverter m_text{CLineEndConverter::Direction::ToWire};
    std::string m_converted;
    std::int64_t m_countDone = 0;
    std::int64_t m_countMilliseconds = 0;
};
