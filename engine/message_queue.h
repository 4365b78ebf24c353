#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

struct CommMessage;

// Thread message numbers.
enum ThreadMessageNumber : std::uint32_t {
    WM_COMM_REQUEST = 1024, // a CommMessage to queue, or one coming back
    // Cancel the request named by requestId (queued or running); with 0, whatever runs (on
    // every session).
    WM_COMM_CANCEL = 1025,
    WM_COMM_END = 1026,  // end the thread
    WM_COMM_NEXT = 1028, // serve the next queued request (the thread no longer needs to post it)
};

struct ThreadMessage {
    std::uint32_t number = 0;
    std::uint8_t kind = 0; // the CommMessage's kind, for WM_COMM_REQUEST
    CommMessage* message = nullptr;
    std::uint32_t requestId = 0; // WM_COMM_CANCEL: the request's ItemRequestId; 0 for any
};

// The message queue of one thread (or window): posts from any thread arrive in order.
//
// Its owner waits on it with Wait(), or watches WakeFd() from an event loop (readable while
// messages wait). A cancel also makes CancelFd() readable, so that a socket wait of the
// owner's thread can see it without taking the other messages.
class CMessageQueue {
public:
    CMessageQueue();
    ~CMessageQueue();
    CMessageQueue(const CMessageQueue&) = delete;
    CMessageQueue& operator=(const CMessageQueue&) = delete;

    // False once the queue is closed (its thread has ended): the message stays with the caller.
    bool Post(const ThreadMessage& message);

    // The next message, waiting for one; none once the queue is closed and empty.
    std::optional<ThreadMessage> Wait();
    // The same, giving up after `timeout`.
    std::optional<ThreadMessage> Wait(std::chrono::milliseconds timeout);
    // The next message if one is there.
    std::optional<ThreadMessage> TryTake();
    // Removes the first cancel waiting in the queue that names no request or `requestId` (a
    // running request's id, 0 when it has none); true when there was one.
    bool TakeCancel(std::uint32_t requestId = 0);

    // Whether an end waits in the queue (it stays there for the thread's loop to take).
    bool EndPending() const;

    // Refuses further posts; what is queued stays until taken.
    void Close();
    bool IsClosed() const;

    int WakeFd() const { return m_wakeFd; }
    int CancelFd() const { return m_cancelFd; }
    // Empties the cancel descriptor's counter after a wake-up, before looking at the queue.
    void DrainCancelFd();

    // The queue of the calling thread, and of its main window (null when it has none). Each
    // thread that creates messages sets them when it starts.
    static CMessageQueue* CurrentThread();
    static CMessageQueue* CurrentMainWindow();
    static void SetCurrent(CMessageQueue* thread, CMessageQueue* mainWindow);

private:
    void DrainWakeFdLocked();
    std::optional<ThreadMessage> TakeFrontLocked();

    mutable std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<ThreadMessage> m_messages;
    bool m_closed = false;
    int m_wakeFd = -1;
    int m_cancelFd = -1;
};
