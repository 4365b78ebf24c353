#include "transfer/transfer_queue.h"

#include <algorithm>
#include <utility>

CTransferQueue::CTransferQueue(ITransferStarter& starter, Options options)
    : m_starter(starter), m_options(options), m_limit(std::clamp(options.simultaneous, 1, 10)) {}

std::uint32_t CTransferQueue::Add(std::string remotePath, std::string localPath, std::int64_t size,
                                  bool skipped) {
    QueueItem item;
    item.id = m_nextId++;
    item.remotePath = std::move(remotePath);
    item.localPath = std::move(localPath);
    item.size = size;
    item.state = skipped ? QueueItemState::Skipped : QueueItemState::Waiting;
    m_items.push_back(std::move(item));
    if (skipped)
        Ended(m_items.back());
    return m_items.back().id;
}

void CTransferQueue::Pump(std::int64_t nowMs) {
    // Files start in the order they were added; one whose retry pause runs lets later ones by.
    // Files before m_firstOpen have all ended for good, so a long queue is not read from its
    // start at every end.
    while (m_firstOpen < m_items.size() && Over(m_items[m_firstOpen]))
        ++m_firstOpen;
    for (std::size_t i = m_firstOpen; i < m_items.size() && ActiveCount() < m_limit; ++i) {
        if (m_items[i].state != QueueItemState::Waiting || m_items[i].notBefore > nowMs)
            continue;
        m_items[i].state = QueueItemState::Active;
        m_items[i].slot = FreeSlot();
        m_slots[m_items[i].slot] = true;
        // Copied: the starter may report the end at once, which can grow the list.
        const QueueItem started = m_items[i];
        m_starter.StartTransfer(started.slot, started);
    }
}

void CTransferQueue::Finished(std::uint32_t id, const TransferOutcome& outcome,
                              std::int64_t nowMs) {
    QueueItem* item = FindItem(id);
    if (item == nullptr || item->state != QueueItemState::Active)
        return;
    m_slots[item->slot] = false;
    item->slot = 0;
    item->bytes = outcome.bytes;
    item->state = QueueItemState::Waiting;
    const int others = ActiveCount();
    if (outcome.ok) {
        item->state = QueueItemState::Done;
        item->error.clear();
        Ended(*item);
    } else if (outcome.connectionRefused && others > 0) {
        // The server refused this one while `others` were open: it takes no more than they.
        m_limit = std::max(1, std::min(m_limit - 1, others));
    } else {
        Failed(*item, outcome, nowMs);
    }
    Pump(nowMs);
}

void CTransferQueue::Failed(QueueItem& item, const TransferOutcome& outcome, std::int64_t nowMs) {
    item.error = outcome.error;
    item.restartOffset = std::max<std::int64_t>(0, outcome.restartOffset);
    if (item.failures++ >= m_options.retries) {
        item.state = QueueItemState::Failed;
        Ended(item);
        return;
    }
    item.state = QueueItemState::Waiting;
    item.notBefore = nowMs + (m_options.retryPauseMs << (item.failures - 1));
}

void CTransferQueue::Ended(const QueueItem& item) {
    if (onItemEnded)
        onItemEnded(item);
}

bool CTransferQueue::Idle() const {
    return std::all_of(m_items.begin() + static_cast<std::ptrdiff_t>(m_firstOpen), m_items.end(),
                       Over);
}

std::optional<std::int64_t> CTransferQueue::NextWake(std::int64_t nowMs) const {
    std::optional<std::int64_t> wake;
    for (std::size_t i = m_firstOpen; i < m_items.size(); ++i)
        if (const QueueItem& item = m_items[i];
            item.state == QueueItemState::Waiting && item.notBefore > nowMs)
            wake = std::min(wake.value_or(item.notBefore), item.notBefore);
    return wake;
}

const QueueItem* CTransferQueue::Find(std::uint32_t id) const {
    // Ids are handed out in order from 1, one per item.
    if (id == 0 || id > m_items.size())
        return nullptr;
    return &m_items[id - 1];
}

QueueItem* CTransferQueue::FindItem(std::uint32_t id) {
    return const_cast<QueueItem*>(std::as_const(*this).Find(id));
}

std::uint32_t CTransferQueue::FreeSlot() const {
    std::uint32_t slot = 1;
    while (m_slots[slot])
        ++slot;
    return slot;
}

int CTransferQueue::ActiveCount() const {
    return static_cast<int>(std::count(m_slots.begin(), m_slots.end(), true));
}

bool CTransferQueue::Over(const QueueItem& item) {
    return item.state != QueueItemState::Waiting && item.state != QueueItemState::Active;
}

CTransferQueue::Summary CTransferQueue::Summarize() const {
    Summary summary;
    for (const QueueItem& item : m_items) {
        switch (item.state) {
        case QueueItemState::Waiting:
            ++summary.waiting;
            break;
        case QueueItemState::Active:
            ++summary.active;
            break;
        case QueueItemState::Done:
            ++summary.done;
            summary.bytes += item.bytes;
            break;
        case QueueItemState::Failed:
            ++summary.failed;
            break;
        case QueueItemState::Skipped:
            ++summary.skipped;
            break;
        }
    }
    return summary;
}
