#include "engine/message_queue.h"

#include <algorithm>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// Each thread has its own pair, so SetCurrent affects the calling thread alone. The pointers do
// not own the queues.
thread_local CMessageQueue* t_thread = nullptr;
thread_local CMessageQueue* t_mainWindow = nullptr;

// Adds 1 to the eventfd counter. The result can be ignored: a counter too full to take more is
// already readable.
void Signal(int fd) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
}

// One read resets the counter to zero however many signals it holds; on a zero counter the
// non-blocking read returns at once.
void Drain(int fd) {
    std::uint64_t count;
    [[maybe_unused]] const ssize_t n = ::read(fd, &count, sizeof count);
}

} // namespace

CMessageQueue::CMessageQueue()
    : m_wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      m_cancelFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

CMessageQueue::~CMessageQueue() {
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
    if (m_cancelFd >= 0)
        ::close(m_cancelFd);
}

bool CMessageQueue::Post(const ThreadMessage& message) {
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return false;
        m_messages.push_back(message);
        // Signalled under the lock: otherwise a taker could empty the queue and drain first,
        // leaving the descriptor readable with nothing queued.
        Signal(m_wakeFd);
    }
    // An end must not wait behind a blocked operation either: it wakes the wait like a cancel.
    if (message.number == WM_COMM_CANCEL || message.number == WM_COMM_END)
        Signal(m_cancelFd);
    m_ready.notify_one();
    return true;
}

// The caller holds m_mutex. After three posts the counter is 3 and one read clears it all, so
// draining before the last message goes would hide the others from a poller.
void CMessageQueue::DrainWakeFdLocked() {
    if (m_messages.empty())
        Drain(m_wakeFd);
}

std::optional<ThreadMessage> CMessageQueue::TakeFrontLocked() {
    if (m_messages.empty())
        return std::nullopt;
    ThreadMessage message = m_messages.front();
    m_messages.pop_front();
    DrainWakeFdLocked();
    return message;
}

std::optional<ThreadMessage> CMessageQueue::Wait() {
    std::unique_lock lock(m_mutex);
    // The predicate covers spurious wake-ups and a close. Messages queued before the close still
    // come out first.
    m_ready.wait(lock, [this] { return !m_messages.empty() || m_closed; });
    return TakeFrontLocked();
}

std::optional<ThreadMessage> CMessageQueue::Wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    m_ready.wait_for(lock, timeout, [this] { return !m_messages.empty() || m_closed; });
    return TakeFrontLocked();
}

std::optional<ThreadMessage> CMessageQueue::TryTake() {
    std::lock_guard lock(m_mutex);
    return TakeFrontLocked();
}

bool CMessageQueue::TakeCancel(std::uint32_t requestId) {
    std::lock_guard lock(m_mutex);
    auto it = std::find_if(m_messages.begin(), m_messages.end(), [&](const ThreadMessage& m) {
        return m.number == WM_COMM_CANCEL &&
               (m.requestId == 0 || (requestId != 0 && m.requestId == requestId));
    });
    if (it == m_messages.end())
        return false;
    m_messages.erase(it);
    DrainWakeFdLocked();
    return true;
}

bool CMessageQueue::EndPending() const {
    std::lock_guard lock(m_mutex);
    return std::any_of(m_messages.begin(), m_messages.end(),
                       [](const ThreadMessage& m) { return m.number == WM_COMM_END; });
}

void CMessageQueue::Close() {
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_ready.notify_all();
}

bool CMessageQueue::IsClosed() const {
    std::lock_guard lock(m_mutex);
    return m_closed;
}

void CMessageQueue::DrainCancelFd() {
    Drain(m_cancelFd);
}

CMessageQueue* CMessageQueue::CurrentThread() {
    return t_thread;
}

CMessageQueue* CMessageQueue::CurrentMainWindow() {
    return t_mainWindow;
}

void CMessageQueue::SetCurrent(CMessageQueue* thread, CMessageQueue* mainWindow) {
    t_thread = thread;
    t_mainWindow = mainWindow;
}
