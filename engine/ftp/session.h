#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/comm_message.h"
#include "engine/engine_status.h"

class CMessageQueue;

// What the comms thread gives the sessions it drives: the dialogue log, the engine status, and
// the numbers of certificate questions.
class ISessionServices {
public:
    virtual ~ISessionServices() = default;
    virtual void Log(std::uint32_t colour, const std::string& text) = 0;
    // Sets the engine status (when the main frame is there) and logs its text.
    virtual void SetStatus(std::int32_t status) = 0;
    // The main frame's status store, or null once it has gone.
    virtual CEngineStatus* Status() = 0;
    // Takes a cancel waiting in the thread's queue for request `requestId` (or for whatever
    // runs); true also while the thread is to end.
    virtual bool CancelPending(std::uint32_t requestId) = 0;
    // A number for a new certificate question, unique among the thread's sessions.
    virtual std::uint32_t NextQuestion() = 0;
};

// One session with one server: its connection, its login and what it learnt, and the requests
// it serves, one at a time. It never waits: the comms thread polls what it waits for, with
// every other session's sockets, and tells it when that is ready or its time is up.
class ISession {
public:
    using Clock = std::chrono::steady_clock;
    virtual ~ISession() = default;

    // Starts serving a request (logging in first where it needs the server); it may end at
    // once. Only while not Busy().
    virtual void Begin(CommMessage& request) = 0;
    virtual bool Busy() const = 0;
    // The request it has finished serving, once; null when none.
    virtual CommMessage* TakeFinished() = 0;

    // What it waits for now: a descriptor and its poll events (-1 for none), and when the
    // wait ends unanswered. While idle and connected: the server's words on the connection.
    virtual int WaitFd() const = 0;
    virtual short WaitEvents() const = 0;
    virtual std::optional<Clock::time_point> Deadline() const = 0;
    // Input already waits inside the connection, where polling it does not see it.
    virtual bool HasBufferedInput() const = 0;
    // The descriptor is ready, or the deadline has passed.
    virtual void OnReady() = 0;
    virtual void OnDeadline() = 0;

    // Interrupts the running request when it is `requestId` (0: whatever runs); true when it
    // did.
    virtual bool Cancel(std::uint32_t requestId) = 0;
    // The answer to certificate question `number`; true when it was this session's.
    virtual bool Answer(std::uint32_t number, bool accepted) = 0;
    // The same with the text the user typed (a key file's passphrase).
    virtual bool Answer(std::uint32_t number, bool accepted, const std::string& /*text*/) {
        return Answer(number, accepted);
    }
    // The thread is ending: a running request is interrupted, as is every wait after it.
    virtual void End() = 0;
    virtual bool Connected() const = 0;
    virtual void Close() = 0;
    // The request being served (null when idle).
    virtual const CommMessage* Running() const = 0;
};
