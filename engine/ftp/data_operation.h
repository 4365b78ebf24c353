#pragma once

#include <cstdint>
#include <string>

#include "engine/ftp/data_port_setup.h"
#include "engine/ftp/operation.h"
#include "engine/ftp/session_state.h"
#include "engine/transfer_record.h"

// What a listing, a retrieve and a send have in common: the data connection's set-up, its
// failures, and the reply that follows the data, which alone makes a transfer complete.
class CDataOperation : public COperation {
public:
    CDataOperation(IOperationHost& host, FtpConnectionState& connection,
                   const FtpDataSettings& settings);

    OperationStep OnReply(int code, const std::string& text) final;
    OperationStep OnDataConnected(int socketError) final;
    OperationStep OnListening(const std::string& portLine) final;
    OperationStep OnListenFailed(std::int32_t errorClass, int socketError) final;
    OperationStep OnDataFailed(int socketError, std::int32_t messageId = 0) override = 0;

protected:
    enum class DataOutcome { Success, Failed, Interrupted };

    // The data connection is set up (by SetUpData); the next step.
    virtual OperationStep OnDataPortOpen() = 0;
    // A reply to a command of the operation's own (not of the set-up or the final reply).
    virtual OperationStep OnCommandReply(int code, const std::string& text) = 0;
    // The final reply confirmed the data: what remains to do (a retrieve's checks).
    virtual OperationStep OnConfirmed() { return OperationStep::Finished(); }

    OperationStep SetUpData(bool closeData = false);
    // Takes the data connection the server's command opened.
    OperationStep OpenData();
    // The data connection is over: closes it and reads the reply that follows the data. Only
    // data that ended and a 2xx reply make a success; `abortMessage` is the refusal's message,
    // `record` (when there is one) keeps where to restart.
    OperationStep AwaitFinalReply(DataOutcome outcome, unsigned abortMessage,
                                  TransferRecord* record, std::int64_t done = 0,
                                  std::int64_t milliseconds = 0);
    // A failed data call: a cancel is an interruption, anything else a recorded failure.
    DataOutcome DataFailure(int socketError, std::int32_t messageId = 0);
    // A local file that could not be made, opened or written: the path and `reason` (a message
    // id, or the system's error number's cause) are recorded.
    DataOutcome FailLocalFile(const std::string& localPath, unsigned reason);
    // A refused command is recorded with `refusal`; -1 (recorded already) and refusals false.
    bool Accepted(int code, const std::string& text, std::int32_t refusal);

    FtpConnectionState& m_connection;
    const FtpDataSettings& m_settings;

private:
    OperationStep FromSetup(CDataPortSetup::Result result);
    OperationStep OnFinalReply(int code, const std::string& text);

    CDataPortSetup m_setup;
    bool m_awaitingFinal = false;
    DataOutcome m_outcome = DataOutcome::Success;
    unsigned m_abortMessage = 0;
    TransferRecord* m_record = nullptr;
    std::int64_t m_done = 0;
    std::int64_t m_milliseconds = 0;
};
