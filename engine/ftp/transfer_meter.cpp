#include "engine/ftp/transfer_meter.h"

#include <algorithm>
#include <chrono>
#include <climits>

namespace {

std::uint32_t Clamp32(std::int64_t value) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(value, 0, UINT32_MAX));
}

// A byte count as the progress carries it.
std::uint64_t ClampSize(std::int64_t value) {
    return static_cast<std::uint64_t>(std::max<std::int64_t>(value, 0));
}

} // namespace

std::int64_t StartOffset(const TransferRecord& record) {
    return record.Ascii() ? 0 : std::max<std::int64_t>(record.restartOffset, 0);
}

void KeepRestart(TransferRecord& record, std::int64_t done, std::int64_t milliseconds) {
    if (record.Ascii()) {
        record.restartOffset = -1;
        return;
    }
    if (done == 0)
        return;
    record.restartOffset = RestartOffsetFor(done);
    record.milliseconds = milliseconds;
}

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void CTransferMeter::Add(IOperationHost& host, std::int64_t bytes) {
    m_done += bytes;
    host.Progress(ClampSize(m_done), ClampSize(m_total), Clamp32(Milliseconds() / 1000));
}
