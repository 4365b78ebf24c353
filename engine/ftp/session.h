#pragma once

#include <cstdint>
#include <string>

#include "engine/comm_message.h"
#include "engine/engine_status.h"

class CMessageQueue;

// What the comms thread gives the sessions it drives: the dialogue log, the engine status, and
// its queue (cancels reach socket waits through it).
class ISessionServices {
public:
    virtual ~ISessionServices() = default;
    virtual void Log(std::uint32_t colour, const std::string& text) = 0;
    // Sets the engine status (when the main frame is there) and logs its text.
    virtual void SetStatus(std::int32_t status) = 0;
    // The main frame's status store, or null once it has gone.
    virtual CEngineStatus* Status() = 0;
    virtual CMessageQueue& ThreadQueue() = 0;
};

// One session with one server: its connection, its login and what it learnt, and the requests
// it serves, one at a time, on the comms thread.
class ISession {
public:
    virtual ~ISession() = default;
    // Does the request's work, logging in first where it needs the server and is not connected.
    virtual void Serve(CommMessage& request) = 0;
    virtual bool Connected() const = 0;
    // While idle: the descriptor to watch for the server's words (-1 when not connected), and
    // whether input already waits inside the connection where polling it does not see it.
    virtual int IdleFd() const = 0;
    virtual bool HasBufferedInput() const = 0;
    // Reads what the idle connection brought: lines are logged; its end closes it.
    virtual void TakeIdleInput() = 0;
    // Closes the connection (the thread is ending).
    virtual void Close() = 0;
};
