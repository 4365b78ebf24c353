#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The state of one file of a transfer queue.
enum class QueueItemState : std::uint8_t { Waiting, Active, Done, Failed, Skipped };

// One file to retrieve: where it comes from and goes to, and how far it got.
struct QueueItem {
    std::uint32_t id = 0;
    std::string remotePath;
    std::string localPath;
    std::int64_t size = -1; // as the server listed it; -1 unknown
    QueueItemState state = QueueItemState::Waiting;
    std::string error;              // why it failed (the last attempt's words)
    std::int64_t restartOffset = 0; // where the next attempt resumes
    std::int64_t bytes = 0;         // what the last attempt brought, earlier ones' bytes included
    int failures = 0;               // attempts that failed
    std::uint32_t slot = 0;         // while active: the connection it runs on (1..limit)
    std::int64_t notBefore = 0;     // a retry waits until this time (the queue's clock)
};

// How one attempt ended, as the engine reported it.
struct TransferOutcome {
    bool ok = false;
    // The server would not take this connection (421, or too many users): not the file's fault.
    bool connectionRefused = false;
    std::string error;
    std::int64_t bytes = 0;
    std::int64_t restartOffset = 0; // where to resume; -1 when the server cannot resume
};

// What the queue drives: starts a file on one of its connections. The end comes back through
// CTransferQueue::Finished, at once or later.
class ITransferStarter {
public:
    virtual ~ITransferStarter() = default;
    virtual void StartTransfer(std::uint32_t slot, const QueueItem& item) = 0;
};

// The files to retrieve from one server, run on up to `simultaneous` connections at once.
// Plain scheduling: the clock (milliseconds) is handed in, nothing here waits or touches a
// socket. A server that refuses a further connection lowers the limit by one for the rest of
// the run and the file waits for a free connection instead of failing.
class CTransferQueue {
public:
    struct Options {
        int simultaneous = 2; // 1-10
        int retries = 2;      // further attempts after a failure
        // The pause before the first retry; each later one waits twice as long as the last.
        std::int64_t retryPauseMs = 1000;
    };
    struct Summary {
        int waiting = 0, active = 0, done = 0, failed = 0, skipped = 0;
        std::int64_t bytes = 0; // of the files done
    };

    CTransferQueue(ITransferStarter& starter, Options options);

    // A file to fetch; `skipped` records it as skipped at once (it is there already).
    std::uint32_t Add(std::string remotePath, std::string localPath, std::int64_t size,
                      bool skipped = false);
    // Starts waiting files on free connections, as far as the limit allows.
    void Pump(std::int64_t nowMs);
    // The end of an active file's attempt; starts what may start next.
    void Finished(std::uint32_t id, const TransferOutcome& outcome, std::int64_t nowMs);

    // No file waits or runs.
    bool Idle() const;
    // When a waiting retry may start, if one is only waiting for its pause.
    std::optional<std::int64_t> NextWake(std::int64_t nowMs) const;
    int Limit() const { return m_limit; }
    const std::vector<QueueItem>& Items() const { return m_items; }
    const QueueItem* Find(std::uint32_t id) const;
    Summary Summarize() const;

    // Called as each file ends for good (done, failed or skipped).
    std::function<void(const QueueItem&)> onItemEnded;

private:
    QueueItem* FindItem(std::uint32_t id);
    std::uint32_t FreeSlot() const;
    int ActiveCount() const;
    static bool Over(const QueueItem& item);
    void Failed(QueueItem& item, const TransferOutcome& outcome, std::int64_t nowMs);
    void Ended(const QueueItem& item);

    ITransferStarter& m_starter;
    Options m_options;
    int m_limit;
    std::vector<QueueItem> m_items;
    std::size_t m_firstOpen = 0;
    // Which connections (1..10) have a file running; [0] is never used.
    std::array<bool, 11> m_slots{};
    std::uint32_t m_nextId = 1;
};
