#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The version-0 header that begins every ARDP datagram. 16-bit fields travel big-endian.
struct ArdpHeader {
    std::uint8_t length = 9;        // header bytes; the payload starts here
    std::uint16_t connectionId = 0; // 0 when the header is too short to carry it
    std::uint16_t sequence = 1;     // counted from 1; 0 marks a control packet
    std::uint16_t total = 0;        // packets in the message; 0 when not given
    std::uint16_t receivedThrough = 0;
    std::uint16_t waitEstimate = 0; // the server's estimate, only on receipt
    std::uint8_t flags = 0;         // only on receipt
};

constexpr std::size_t kArdpSentHeaderLength = 9;
constexpr std::uint8_t kArdpWantsAck = 0x80;
constexpr std::uint8_t kArdpControl = 0x40;

// The 9-byte header we send: length, connection id, sequence, total, received-through.
std::string EncodeArdpHeader(const ArdpHeader& header);

// Reads the header of a received datagram. A field is read only when the header length covers
// it; the others keep the values the protocol gives them (see ArdpHeader). False for a datagram
// that cannot be read: empty, a header length of 0, or one larger than the datagram. On success
// `payload` is the text after the header, up to its first NUL byte.
bool DecodeArdpDatagram(const std::uint8_t* bytes, std::size_t size, ArdpHeader& header,
                        std::string& payload);
