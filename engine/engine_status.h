#pragma once

#include <cstdint>
#include <mutex>
#include <string>

// Engine states (string ids of their texts).
enum CommsStatus : std::int32_t {
    COMMS_ENDED = -1,
    COMMS_OFFLINE = 2200,
    COMMS_CONNECTING = 2201,
    COMMS_REFRESHING = 2202,
    COMMS_TRANSFERRING = 2203,
    COMMS_WAITING_ACK = 2204,
    COMMS_IDLE = 2205,
};

// Bytes are 64-bit: a file may be larger than 4 GiB.
struct TransferProgress {
    static constexpr std::uint64_t kNoTransfer = UINT64_MAX;
    std::uint64_t done = 0;
    std::uint64_t total = kNoTransfer; // all bits set: no transfer running, or it is complete
    std::uint32_t seconds = 0;
    bool operator==(const TransferProgress&) const = default;
};

// What the transfer display shows of a transfer that begins.
struct TransferDisplay {
    std::string source; // a retrieve's remote path, a send's local path
    std::string destination;
    bool sending = false;
    std::int64_t resumedAt = 0; // bytes already there when this attempt began
};

// Told about changes, on the thread that made them. Called from the comms thread, it may only
// store, post or invalidate towards the windows; it must never wait for the user-interface
// thread.
class IEngineStatusListener {
public:
    virtual ~IEngineStatusListener() = default;
    virtual void StatusChanged(std::int32_t status) = 0;
    virtual void ProgressChanged() = 0;
    virtual void StartTransferDisplay(const TransferDisplay& transfer) = 0;
    virtual void EndTransferDisplay() = 0;
    // The control connection became encrypted, or stopped being so.
    virtual void EncryptionChanged(bool /*encrypted*/) {}
};

// The engine status and the progress of the running transfer, shared by the comms thread and
// the user-interface thread. Each value group has its own lock, held only to copy values in or
// out; listeners are told after the lock is released.
class CEngineStatus {
public:
    explicit CEngineStatus(IEngineStatusListener* listener = nullptr) : m_listener(listener) {}

    std::int32_t GetCommsStatus() const;
    // Idle: working offline or connected and idle.
    bool IsCommsIdle() const;
    void SetCommsStatus(std::int32_t status);

    void SetProgress(std::uint64_t done, std::uint64_t total, std::uint32_t seconds);
    void ResetProgress() { SetProgress(0, TransferProgress::kNoTransfer, 0); }
    TransferProgress GetProgress() const;

    // Whether the control connection is encrypted (TLS).
    bool IsEncrypted() const;
    void SetEncrypted(bool encrypted);

    void StartTransferDisplay(const TransferDisplay& transfer);
    void EndTransferDisplay();

private:
    IEngineStatusListener* m_listener;
    mutable std::mutex m_statusLock;
    std::int32_t m_status = COMMS_OFFLINE;
    bool m_encrypted = false;
    mutable std::mutex m_progressLock;
    TransferProgress m_progress;
};
