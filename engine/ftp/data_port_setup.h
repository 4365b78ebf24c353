#pragma once

#include <cstdint>
#include <string>

#include "engine/ftp/operation.h"
#include "engine/ftp/session_state.h"

// Sets up one data connection, a part of a data operation: in passive mode EPSV, then PASV
// when EPSV is refused with a 5xx, and a connection to the port named; in active mode (or
// when the server refused both) a port of ours named with PORT or EPRT. Errors are recorded
// on the operation.
class CDataPortSetup {
public:
    enum class State { Busy, Open, Failed };
    struct Result {
        State state = State::Busy;
        OperationStep step; // the next step while Busy
    };

    CDataPortSetup(COperation& owner, IOperationHost& host, FtpConnectionState& connection,
                   const FtpDataSettings& settings)
        : m_owner(owner), m_host(host), m_connection(connection), m_settings(settings) {}

    // Starts again from the beginning (a new data connection).
    Result Start();
    // Whether the setup waits for an outcome (its events go to it).
    bool Busy() const { return m_phase != Phase::Idle; }
    Result OnReply(int code, const std::string& text);
    Result OnDataConnected(int socketError);
    Result OnListening(const std::string& portLine);
    Result OnListenFailed(std::int32_t errorClass, int socketError);

private:
    enum class Phase { Idle, Epsv, Pasv, Connecting, Listening, Port };
    Result Next(OperationStep step, Phase phase);
    Result Finish(State state);
    Result Passive();
    Result Listen();
    Result Connect(std::uint16_t port);
    Result Unusable(const std::string& text);

    COperation& m_owner;
    IOperationHost& m_host;
    FtpConnectionState& m_connection;
    const FtpDataSettings& m_settings;
    Phase m_phase = Phase::Idle;
};
