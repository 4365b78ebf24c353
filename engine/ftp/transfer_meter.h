#pragma once

#include <cstdint>

#include "engine/ftp/operation.h"
#include "engine/transfer_record.h"

// Where a transfer resumes. An ASCII transfer always starts from the beginning: its line ends
// are converted, so a byte offset on the wire is not the same place in the local file.
std::int64_t StartOffset(const TransferRecord& record);

// The restart fields after a transfer broke with `done` bytes moved. An ASCII transfer is
// never offered for restart (see StartOffset), so it gets -1 as a refused restart does.
void KeepRestart(TransferRecord& record, std::int64_t done, std::int64_t milliseconds);

std::int64_t NowMs();

// The bytes and the time of one transfer attempt, counted from where it resumed and with the
// time of earlier attempts: shows the progress, and keeps the restart fields when it breaks.
class CTransferMeter {
public:
    CTransferMeter() = default;
    // `done`: the bytes there before this attempt; `earlier`: their milliseconds.
    CTransferMeter(std::int64_t done, std::int64_t earlier, std::int64_t total)
        : m_done(done), m_earlier(earlier), m_total(total), m_start(NowMs()) {}

    // `bytes` more moved: shown as the progress.
    void Add(IOperationHost& host, std::int64_t bytes);
    std::int64_t Done() const { return m_done; }
    std::int64_t Milliseconds() const { return NowMs() - m_start + m_earlier; }
    // The attempt broke having moved `done` bytes (Done() unless told).
    void KeepRestart(TransferRecord& record) const { KeepRestart(record, m_done); }
    void KeepRestart(TransferRecord& record, std::int64_t done) const {
        ::KeepRestart(record, done, Milliseconds());
    }

private:
    std::int64_t m_done = 0;
    std::int64_t m_earlier = 0;
    std::int64_t m_total = 0;
    std::int64_t m_start = 0;
};
