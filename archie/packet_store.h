#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

// Puts a reply back in order: holds the text of packets that arrived ahead of a gap and hands
// texts on strictly by sequence number, each one once.
class PacketStore {
public:
    // Takes the text of packet `sequence` (from 1). False for a duplicate: a packet already
    // delivered or already held.
    bool Store(std::uint16_t sequence, std::string text);

    // The next packet's text in sequence, once it is here; it then counts as delivered.
    std::optional<std::string> TakeNext();

    // Packets 1..DeliveredCount() have been handed on.
    std::uint16_t DeliveredCount() const { return m_delivered; }

private:
    // Index = sequence number - 1 - delivered count. An empty text is a packet too, so an
    // entry that is not held is nullopt.
    std::deque<std::optional<std::string>> m_held;
    std::uint16_t m_delivered = 0;
};
