/*
 * Converts between the ARDP header structure and its bytes on the wire, a length byte followed by
 * 16-bit fields with the high byte first. Decoding also accepts headers shorter or longer than the
 * one written here.
 */
#include "archie/ardp_header.h"

#include <algorithm>

namespace {

void Put16(std::string& out, std::uint16_t value) {
    // High byte first: 1525 is 0x05F5 and goes out as 0x05, 0xF5.
    out.push_back(static_cast<char>(value >> 8));
    out.push_back(static_cast<char>(value & 0xff));
}

std::uint16_t Get16(const std::uint8_t* at) {
    return static_cast<std::uint16_t>((at[0] << 8) | at[1]);
}

} // namespace

std::string EncodeArdpHeader(const ArdpHeader& header) {
    std::string out;
    out.push_back(static_cast<char>(kArdpSentHeaderLength));
    Put16(out, header.connectionId);
    Put16(out, header.sequence);
    Put16(out, header.total);
    Put16(out, header.receivedThrough);
    return out;
}

bool DecodeArdpDatagram(const std::uint8_t* bytes, std::size_t size, ArdpHeader& header,
                        std::string& payload) {
    if (size == 0)
        return false;
    const std::size_t length = bytes[0];
    // A length of 0 would put the payload over the length byte itself.
    if (length == 0 || length > size)
        return false;
    header = ArdpHeader{};
    header.length = bytes[0];
    // Each field is read only if the header reaches its last byte. A missing sequence number
    // becomes 1, not 0, as 0 would mark the datagram as control.
    header.connectionId = length >= 3 ? Get16(bytes + 1) : 0;
    header.sequence = length >= 5 ? Get16(bytes + 3) : 1;
    const std::uint16_t total = length >= 7 ? Get16(bytes + 5) : 0;
    header.total = total != 0 ? total : (header.sequence == 0 ? 1 : 0);
    header.receivedThrough = length >= 9 ? Get16(bytes + 7) : 0;
    header.waitEstimate = length >= 11 ? Get16(bytes + 9) : 0;
    header.flags = length >= 12 ? bytes[11] : 0;
    const auto* begin = reinterpret_cast<const char*>(bytes) + length;
    const auto* end = reinterpret_cast<const char*>(bytes) + size;
    // The payload ends at the first NUL, or at the datagram's end if there is none.
    payload.assign(begin, std::find(begin, end, '\0'));
    return true;
}
