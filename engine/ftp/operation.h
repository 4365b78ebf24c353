#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/string_ids.h"
#include "engine/comm_message.h"
#include "engine/engine_status.h"
#include "net/tls_channel.h"

// A failure as an operation records it: the class and string-table id that go on the request
// (an id of 0 stands for the text of `socketError`), and the server's words, if any.
struct OperationError {
    std::int32_t errorClass = 0;
    std::int32_t messageId = 0;
    int socketError = 0;
    std::optional<std::string> serverText;
};

// What an operation wants done next. The session carries it out and feeds the outcome back:
// a reply to OnReply, a data connection's events to the On...Data calls.
struct OperationStep {
    enum class Kind {
        Connect,        // a new control connection to the server: OnConnected
        Command,        // send `line` (logged as `logged` when set) and read its reply
        AwaitReply,     // read a reply without sending anything (the welcome, a final reply)
        StartTls,       // make the control connection TLS: OnTlsStarted with its certificate
        AskCertificate, // ask the request's window about `certificate`: OnAnswer
        ConnectData,    // connect to `port` on the control connection's peer: OnDataConnected
        ListenData,     // listen for the server's data connection: OnListening or OnListenFailed
        OpenData,       // take the data connection and secure it: OnDataOpened or OnDataFailed
        ReceiveData,    // read at most `capacity` bytes into `buffer`: OnData, OnDataEnded or
                        // OnDataFailed
        SendData,       // send `data` whole: OnDataSent or OnDataFailed
        EndData,        // tell the server the data is complete (TLS close_notify): OnDataEnded
        Done,
        Failed,
    };
    Kind kind = Kind::Done;
    std::string line;
    std::optional<std::string> logged;
    // What a timeout of the wait names (a message id).
    unsigned waitingFor = IDS_WAITING_REPLY;
    std::uint16_t port = 0;
    char* buffer = nullptr;
    std::size_t capacity = 0;
    std::string_view data;
    // AskCertificate: the certificate nothing vouches for, and why.
    TlsCertificate certificate;
    std::string reason;
    // The data connection is closed before the step is carried out.
    bool closeData = false;
    // Failed: the control connection is closed as well (nothing half-made is kept).
    bool closeControl = false;

    static OperationStep Send(std::string line);
    static OperationStep Await(unsigned waitingFor);
    static OperationStep Finished() { return {}; }
    static OperationStep Fail(bool closeControl = false);
};

// What operations need of the session that runs them: the dialogue log, the engine status, the
// transfer display, and messages to the request's sender.
class IOperationHost {
public:
    virtual ~IOperationHost() = default;
    // Completes a recorded error (an id of 0 becomes the socket error's text, or a timeout's
    // message) and does what its class asks: a connection error logs "Connection failed" and
    // closes the control connection.
    virtual OperationError Report(const OperationError& error) = 0;
    virtual void Log(std::uint32_t colour, const std::string& text) = 0;
    virtual void SetStatus(std::int32_t status) = 0;
    // Shows a transfer's progress and keeps the figures as the request's totals.
    virtual void Progress(std::uint64_t done, std::uint64_t total, std::uint32_t seconds) = 0;
    virtual void StartTransferDisplay(const TransferDisplay& display) = 0;
    // The control connection's certificate was taken: its encryption is logged and shown.
    virtual void ControlEncrypted() = 0;
    // Posts a message of `kind` to the request's sender, filled by `fill`.
    virtual void PostToRequester(std::uint8_t kind,
                                 const std::function<void(CommMessage&)>& fill) = 0;
};

// One operation of an FTP session, a state machine: Start() gives the first step, and every
// outcome fed back gives the next, until Done or Failed. Errors are kept on the operation, in
// the order they were recorded.
class COperation {
public:
    explicit COperation(IOperationHost& host) : m_host(host) {}
    virtual ~COperation() = default;
    COperation(const COperation&) = delete;
    COperation& operator=(const COperation&) = delete;

    virtual OperationStep Start() = 0;
    // A reply's code and text; -1 when none came (its failure is recorded already).
    virtual OperationStep OnReply(int code, const std::string& text) = 0;
    // The control connection to the server: 0, or its socket error.
    virtual OperationStep OnConnected(int socketError);
    // The handshake's outcome: the server's certificate, or null when it failed (recorded).
    virtual OperationStep OnTlsStarted(const TlsCertificate* certificate);
    // The answer to a certificate question: false also when nobody could be asked, or a
    // cancel came instead.
    virtual OperationStep OnAnswer(bool accepted);
    // 0, or the socket error of a failed connect to the server's data port.
    virtual OperationStep OnDataConnected(int socketError);
    // Listening for the server's data connection: the PORT or EPRT line that names it.
    virtual OperationStep OnListening(const std::string& portLine);
    virtual OperationStep OnListenFailed(std::int32_t errorClass, int socketError);
    virtual OperationStep OnDataOpened();
    // `got` bytes arrived in the buffer of the last ReceiveData step.
    virtual OperationStep OnData(std::size_t got);
    virtual OperationStep OnDataSent();
    // The server ended the data (a receive), or the end was told (a send).
    virtual OperationStep OnDataEnded();
    // A data connection call failed: SOCKERR_INTR for a cancel; `messageId` set when the
    // session knows better than the socket error (recorded as a local error).
    virtual OperationStep OnDataFailed(int socketError, std::int32_t messageId = 0);

    // Puts what the operation found (besides its errors) on its request, when it has ended.
    virtual void AddResults(CommMessage& /*request*/) const {}

    // Output held back to go in bulk (a listing's entries): when it must go at the latest, none
    // while nothing is held. The session calls ReleaseHeld() then, its wait going on.
    virtual std::optional<std::chrono::steady_clock::time_point> HeldUntil() const {
        return std::nullopt;
    }
    virtual void ReleaseHeld() {}

    // Records an error (see IOperationHost::Report).
    void Record(const OperationError& error);
    void Record(std::int32_t errorClass, std::int32_t messageId,
                const std::string* serverText = nullptr);
    const std::vector<OperationError>& Errors() const { return m_errors; }
    // Forgets the errors recorded so far (a later one says more).
    void ClearErrors() { m_errors.clear(); }
    // Whether the server answered a command of this operation (421 aside).
    bool ServerAnswered() const { return m_serverAnswered; }
    void SetServerAnswered() { m_serverAnswered = true; }

protected:
    IOperationHost& m_host;

private:
    std::vector<OperationError> m_errors;
    bool m_serverAnswered = false;
};

// Refusal: a reply in the 400-599 range.
inline bool IsRefusal(int code) {
    return code >= 400 && code <= 599;
}

// The command word `word` (a string id) and its argument.
std::string CommandLine(unsigned word, const std::string& argument);
// The command word alone.
std::string CommandWord(unsigned word);
