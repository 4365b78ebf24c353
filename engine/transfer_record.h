#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// The record a retrieve or send request carries as item 1. The sender fills it and owns the
// bytes the engine does not name here; the engine reads the fields below and writes only the
// restart fields, in place, so the sender's own bytes travel back untouched.
//
// Retrieve form, 32 bytes: type (0), to-window flag (4), expected size (16), restart offset (20),
// milliseconds of earlier attempts (24). Send form, 28 bytes: type (0), restart offset (16),
// milliseconds (20).
class CTransferRecordView {
public:
    static constexpr std::size_t kRetrieveSize = 32;
    static constexpr std::size_t kSendSize = 28;

    // `block` is the item's bytes; `retrieve` picks the layout.
    CTransferRecordView(std::vector<std::uint8_t>* block, bool retrieve)
        : m_block(block), m_retrieve(retrieve) {}

    // False when the item is missing or too short for its layout.
    bool Valid() const {
        return m_block && m_block->size() >= (m_retrieve ? kRetrieveSize : kSendSize);
    }

    // 'A' asks for ASCII (TYPE A); anything else is image (TYPE I).
    bool Ascii() const { return Valid() && (*m_block)[0] == 'A'; }
    bool ToWindow() const { return m_retrieve && Get(4) != 0; }
    std::int32_t ExpectedSize() const { return m_retrieve ? Get(16) : 0; }
    std::int32_t RestartOffset() const { return Get(m_retrieve ? 20 : 16); }
    std::int32_t Milliseconds() const { return Get(m_retrieve ? 24 : 20); }
    void SetRestartOffset(std::int32_t value) { Set(m_retrieve ? 20 : 16, value); }
    void SetMilliseconds(std::int32_t value) { Set(m_retrieve ? 24 : 20, value); }

private:
    std::int32_t Get(std::size_t offset) const {
        std::int32_t value = 0;
        if (Valid())
            std::memcpy(&value, m_block->data() + offset, sizeof value);
        return value;
    }
    void Set(std::size_t offset, std::int32_t value) {
        if (Valid())
            std::memcpy(m_block->data() + offset, &value, sizeof value);
    }

    std::vector<std::uint8_t>* m_block;
    bool m_retrieve;
};

// Item 1 of a listing entry message: 16 bytes.
struct ListingEntryRecord {
    char type = 'f'; // 'd' folder, 'f' file, 'l' link
    char unused[3] = {};
    std::int32_t linksOrSize = 0;
    std::int32_t size = 0;
    std::int32_t date = 0; // seconds since 1970, from the server's local date and time
};
static_assert(sizeof(ListingEntryRecord) == 16);
