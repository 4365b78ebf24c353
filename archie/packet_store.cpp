/*
 * Reorders packets with a queue whose front is the next one due: Store fills a slot by its
 * distance from the delivered count, TakeNext empties the front.
 */
#include "archie/packet_store.h"

bool PacketStore::Store(std::uint16_t sequence, std::string text) {
    if (sequence <= m_delivered)
        return false;
    const std::size_t index = sequence - 1u - m_delivered;
    // With 3 delivered, packet 6 has index 2, so three slots must exist.
    if (index >= m_held.size())
        m_held.resize(index + 1);
    if (m_held[index].has_value())
        return false;
    m_held[index] = std::move(text);
    return true;
}

std::optional<std::string> PacketStore::TakeNext() {
    if (m_held.empty() || !m_held.front().has_value())
        return std::nullopt;
    std::optional<std::string> next = std::move(m_held.front());
    m_held.pop_front();
    ++m_delivered;
    return next;
}
