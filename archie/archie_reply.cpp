/*
 * Turns the datagrams of one search into result records. Each is decoded and sorted into foreign,
 * control or data; data text goes to the packet store, which hands it back for cutting into lines
 * and parsing. Arrival is tracked separately from parsing, to work out the acknowledgement and the
 * end of the reply.
 */
#include "archie/archie_reply.h"

#include <algorithm>
#include <string>

#include "archie/ardp_header.h"

ArdpReceipt CArchieReply::OnDatagram(const std::uint8_t* bytes, std::size_t size,
                                     std::vector<ArchieResult>& records) {
    ArdpReceipt receipt;
    ArdpHeader header;
    std::string text;
    if (m_complete || !DecodeArdpDatagram(bytes, size, header, text))
        return receipt;
    // Id 0 is taken as ours: a short header cannot carry one.
    if (header.connectionId != 0 && header.connectionId != m_connectionId) {
        receipt.kind = ArdpReceipt::Kind::OtherSearch;
        return receipt;
    }
    if (header.sequence == 0 || (header.flags & kArdpControl) != 0) {
        receipt.kind = ArdpReceipt::Kind::Control;
        receipt.waitEstimate = header.waitEstimate;
        return receipt;
    }

    receipt.kind = ArdpReceipt::Kind::Data;
    if (header.total != 0)
        m_expectedTotal = header.total;
    // While the total is unknown the highest sequence number seen sets the size, so the index
    // below is always in range.
    const std::size_t needed = std::max(header.sequence, m_expectedTotal);
    if (m_received.size() < needed)
        m_received.resize(needed, false);
    if ((header.flags & kArdpWantsAck) != 0)
        m_acknowledge = true;
    // A resent packet must not be counted twice, or the reply would seem complete with a piece
    // still absent.
    if (!m_received[header.sequence - 1u]) {
        m_received[header.sequence - 1u] = true;
        ++m_receivedCount;
    }
    if (m_store.Store(header.sequence, std::move(text)))
        ParseLines(records);
    // With packets 1, 2 and 4 here this stops at 2; when 3 arrives it moves on to 4.
    while (m_receivedThrough < m_received.size() && m_received[m_receivedThrough])
        ++m_receivedThrough;

    // Without an announced total, a gapless run of packets proves nothing about the end, so the
    // reply stays open.
    m_complete = m_expectedTotal != 0 && m_receivedCount == m_received.size();
    if (m_complete) {
        // The reply's end is the end of its last line, line end or not.
        std::string last;
        if (m_lines.Flush(last))
            ParseLine(last, records);
    }
    receipt.sequence = header.sequence;
    receipt.expectedTotal = m_expectedTotal;
    receipt.deliveredCount = m_store.DeliveredCount();
    receipt.acknowledge = m_acknowledge;
    receipt.receivedThrough = m_receivedThrough;
    receipt.complete = m_complete;
    return receipt;
}

void CArchieReply::ParseLines(std::vector<ArchieResult>& records) {
    while (std::optional<std::string> text = m_store.TakeNext()) {
        // The text holds no NUL (cut there on receipt), so the line buffer takes it.
        m_lines.Feed(text->data(), text->size());
        std::string line;
        while (m_lines.NextLine(line))
            ParseLine(line, records);
    }
}

void CArchieReply::ParseLine(const std::string& line, std::vector<ArchieResult>& records) {
    ArchieResult result;
    if (m_parser.ParseLine(line, result))
        records.push_back(std::move(result));
}
