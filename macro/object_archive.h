#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CArchiveReader;
class CArchiveWriter;

// The object records of the macro file: each object is preceded by a class tag. The first
// object of a class carries the class's name and schema; later ones refer back to it by index.
// Indices start at 1 and go, in order of appearance, to every new class and every new object.

// The file's counts are 16 bits wide, 0xFFFF included: there is no longer form.
inline constexpr std::size_t kMaxMacroFileCount = 0xFFFF;

// Writes a count. The caller has checked it against kMaxMacroFileCount; a larger one throws
// std::length_error rather than write a count that says less than follows.
void WriteCount(CArchiveWriter& out, std::size_t count);
// Reads a count. The caller reads the items one by one and never allocates for the count up
// front: a corrupt count fails when the bytes run out.
std::uint16_t ReadCount(CArchiveReader& in);

class CClassTagWriter {
public:
    explicit CClassTagWriter(CArchiveWriter& out) : m_out(out) {}

    // Writes the tag of a new object of the class `className` and counts the object. Objects
    // are never written twice, so there are no object references.
    void WriteObjectTag(std::string_view className, std::uint16_t schema);

private:
    CArchiveWriter& m_out;
    std::unordered_map<std::string, std::uint32_t> m_classIndex;
    std::uint32_t m_nextIndex = 1;
};

class CClassTagReader {
public:
    explicit CClassTagReader(CArchiveReader& in) : m_in(in) {}

    // Reads the tag of the next object and returns the name of its class. Throws
    // CArchiveFormatError for a null object, a reference to an earlier object, a reference to
    // an index that is not a class, or a new class whose schema is not `schema`. Whether the
    // class is one the caller can make is the caller's check. The name is valid until the
    // next read.
    const std::string& ReadObjectTag(std::uint16_t schema);

private:
    const std::string& ClassAt(std::uint32_t index) const;

    CArchiveReader& m_in;
    // One entry per index; empty for objects (no class has an empty name). Grows by one per
    // record read, so it stays in proportion to the bytes of the file.
    std::vector<std::string> m_entries{std::string()};
};
