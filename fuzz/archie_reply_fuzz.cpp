// Feeds arbitrary bytes as a run of ARDP datagrams to one search's receiving side: the header
// reader, reassembly, the line buffer and the reply parser. The first two bytes are the search's
// connection id; then each datagram is a two-byte big-endian length and that many bytes (cut at
// the end of the input). Every record that comes out must be whole.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "archie/archie_reply.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    CArchieReply reply(static_cast<std::uint16_t>((data[0] << 8) | data[1]));
    std::size_t at = 2;
    while (at + 2 <= size) {
        std::size_t length = static_cast<std::size_t>((data[at] << 8) | data[at + 1]);
        at += 2;
        if (length > size - at)
            length = size - at;
        std::vector<std::uint8_t> datagram(data + at, data + at + length); // exact bounds
        at += length;
        std::vector<ArchieResult> records;
        const bool wasComplete = reply.IsComplete();
        const ArdpReceipt receipt = reply.OnDatagram(datagram.data(), datagram.size(), records);
        Check(!wasComplete || receipt.kind == ArdpReceipt::Kind::Dropped);
        if (receipt.kind != ArdpReceipt::Kind::Data) {
            Check(records.empty());
            continue;
        }
        Check(receipt.sequence != 0);
        Check(receipt.deliveredCount <= receipt.receivedThrough);
        Check(!receipt.complete || receipt.expectedTotal != 0);
        for (const ArchieResult& record : records) {
            Check(!record.name.empty() && !record.size.empty());
            Check(record.url.rfind("ftp://", 0) == 0);
            Check(record.modified.year >= 1970 && record.modified.year <= 2038);
            Check(record.modified.month >= 1 && record.modified.month <= 12);
            Check(record.modified.day >= 1 && record.modified.day <= 31);
        }
    }
    return 0;
}
