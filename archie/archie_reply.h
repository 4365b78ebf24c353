#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "archie/archie_reply_parser.h"
#include "archie/archie_result.h"
#include "archie/packet_store.h"
#include "common/line_buffer.h"

// What one received datagram meant to the search.
struct ArdpReceipt {
    enum class Kind {
        Dropped,     // unreadable, or the reply was already complete
        OtherSearch, // carries another search's connection id
        Control,     // the server's word on our request's progress
        Data,        // a piece of the reply
    };
    Kind kind = Kind::Dropped;
    std::uint16_t waitEstimate = 0;    // Control: the server's estimate
    std::uint16_t sequence = 0;        // Data: the packet's sequence number
    std::uint16_t expectedTotal = 0;   // Data: 0 while the reply's length is not known
    std::uint16_t deliveredCount = 0;  // Data: packets parsed so far
    bool acknowledge = false;          // Data: the server wants receipt acknowledged
    std::uint16_t receivedThrough = 0; // Data: packets 1..this have all arrived
    bool complete = false;             // Data: every packet of the reply is here
};

// The receiving side of one search: reads datagrams, puts the reply text back in order, cuts it
// into lines and parses them into records. Plain data in, no sockets.
class CArchieReply {
public:
    explicit CArchieReply(std::uint16_t connectionId) : m_connectionId(connectionId) {}

    // Takes one datagram. Records the reply completes are appended to `records`, in reply order.
    ArdpReceipt OnDatagram(const std::uint8_t* bytes, std::size_t size,
                           std::vector<ArchieResult>& records);

    bool IsComplete() const { return m_complete; }

private:
    void ParseLines(std::vector<ArchieResult>& records);
    void ParseLine(const std::string& line, std::vector<ArchieResult>& records);

    std::uint16_t m_connectionId;
    std::uint16_t m_expectedTotal = 0;
    std::vector<bool> m_received; // index = sequence number - 1
    std::size_t m_receivedCount = 0;
    std::uint16_t m_receivedThrough = 0;
    bool m_acknowledge = false; // once asked for, every later data packet is acknowledged
    bool m_complete = false;
    PacketStore m_store;
    CLineBuffer m_lines;
    CArchieReplyParser m_parser;
};
