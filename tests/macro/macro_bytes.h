#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/byte_builder.h"

// Object records of the macro file, built by hand, independently of the writer under test.

// The tag of the first object of a class: 0xFFFF, the schema, the name's length and the name.
inline CByteBuilder& NewClass(CByteBuilder& b, const std::string& name, std::uint16_t schema = 1) {
    return b.U16(0xFFFF).U16(schema).U16(static_cast<std::uint16_t>(name.size())).Raw(name);
}

// The tag of a later object of the class with that index.
inline CByteBuilder& ClassRef(CByteBuilder& b, std::uint16_t index) {
    return b.U16(static_cast<std::uint16_t>(0x8000 | index));
}

// A step body whose properties are all short texts.
inline CByteBuilder& StepBody(CByteBuilder& b,
                              const std::vector<std::pair<std::string, std::string>>& props) {
    b.U32(0).U16(static_cast<std::uint16_t>(props.size()));
    for (const auto& [name, value] : props)
        b.Text(name).Text(value);
    return b;
}

inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}
