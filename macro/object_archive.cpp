#include "macro/object_archive.h"

#include <stdexcept>

#include "common/archive.h"

namespace {

constexpr std::uint16_t kNullTag = 0x0000;
constexpr std::uint16_t kNewClassTag = 0xFFFF;
constexpr std::uint16_t kClassTag = 0x8000;
// Indices from 0x7FFF up do not fit beside the class bit: this tag is followed by 32 bits.
constexpr std::uint16_t kBigObjectTag = 0x7FFF;
constexpr std::uint32_t kBigClassTag = 0x80000000;

} // namespace

void WriteCount(CArchiveWriter& out, std::size_t count) {
    // Checked before the write, so a refused count leaves no bytes behind.
    if (count > kMaxMacroFileCount)
        throw std::length_error("a count that does not fit in 16 bits");
    out.WriteU16(static_cast<std::uint16_t>(count));
}

std::uint16_t ReadCount(CArchiveReader& in) {
    return in.ReadU16();
}

void CClassTagWriter::WriteObjectTag(std::string_view className, std::uint16_t schema) {
    const auto known = m_classIndex.find(std::string(className));
    if (known == m_classIndex.end()) {
        m_out.WriteU16(kNewClassTag);
        m_out.WriteU16(schema);
        m_out.WriteU16(static_cast<std::uint16_t>(className.size()));
        for (char c : className)
            m_out.WriteU8(static_cast<std::uint8_t>(c));
        // The class takes an index before its object does. If the next index is 1, the class gets
        // 1 and the object 2; a second object of that class is tagged 0x8001 and takes 3.
        m_classIndex.emplace(className, m_nextIndex++);
    } else if (known->second < kBigObjectTag) {
        // The highest index written this way is 0x7FFE, as 0xFFFE; 0x7FFF would come out as
        // 0xFFFF, the new-class tag.
        m_out.WriteU16(static_cast<std::uint16_t>(kClassTag | known->second));
    } else {
        m_out.WriteU16(kBigObjectTag);
        m_out.WriteU32(kBigClassTag | known->second);
    }
    ++m_nextIndex; // the object's own index
}

const std::string& CClassTagReader::ClassAt(std::uint32_t index) const {
    // An empty entry stands for an object, which is why a class with an empty name is refused when
    // it is read.
    if (index >= m_entries.size() || m_entries[index].empty())
        throw CArchiveFormatError("a class reference to an index that is no class");
    return m_entries[index];
}

const std::string& CClassTagReader::ReadObjectTag(std::uint16_t schema) {
    const std::uint16_t tag = m_in.ReadU16();
    std::uint32_t index = 0;
    // Must be tested before the class bit, which 0xFFFF also has set.
    if (tag == kNewClassTag) {
        if (m_in.ReadU16() != schema)
            throw CArchiveFormatError("a class of another schema");
        const std::uint16_t length = m_in.ReadU16();
        std::string name;
        for (std::uint16_t i = 0; i < length; ++i)
            name.push_back(static_cast<char>(m_in.ReadU8()));
        if (name.empty())
            throw CArchiveFormatError("a class without a name");
        index = static_cast<std::uint32_t>(m_entries.size());
        m_entries.push_back(std::move(name));
    } else if (tag == kNullTag) {
        throw CArchiveFormatError("a null object");
    } else if (tag == kBigObjectTag) {
        const std::uint32_t big = m_in.ReadU32();
        if ((big & kBigClassTag) == 0)
            throw CArchiveFormatError("a reference to an object written before");
        index = big & ~kBigClassTag;
    } else if (tag & kClassTag) {
        index = tag & ~kClassTag;
    } else {
        throw CArchiveFormatError("a reference to an object written before");
    }
    ClassAt(index); // checked before the object takes its index
    // Holds the object's place in the sequence, matching the writer's last increment; without it
    // later class references would point to the wrong entries.
    m_entries.emplace_back();
    return m_entries[index];
}
