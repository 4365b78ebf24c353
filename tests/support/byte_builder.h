#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Builds server-file bytes by hand, field by field, independently of the writer under test.
class CByteBuilder {
public:
    CByteBuilder& U8(std::uint8_t v) {
        m_bytes.push_back(v);
        return *this;
    }
    CByteBuilder& U16(std::uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
    CByteBuilder& U32(std::uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    // A short text (under 255 characters) in its one-byte-length form.
    CByteBuilder& Text(const std::string& s) {
        U8(static_cast<std::uint8_t>(s.size()));
        return Raw(s);
    }
    CByteBuilder& Raw(const std::string& s) {
        m_bytes.insert(m_bytes.end(), s.begin(), s.end());
        return *this;
    }
    // The server's fields before its statistics: address, user, password, port, download
    // folder, refresh days, transfer type, confirm.
    CByteBuilder& ServerHeader(const std::string& address = "host",
                               const std::string& password = "") {
        return Text(address)
            .Text("anonymous")
            .Text(password)
            .U32(21)
            .Text("/tmp")
            .U32(7)
            .U32(2)
            .U32(0);
    }
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};
