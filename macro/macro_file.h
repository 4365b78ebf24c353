#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "macro/macro.h"

class CArchiveWriter;

// The macro file: the whole macro collection as object records (class tags, then each
// object's body), little-endian, no header.
//
//   file      = count(macros) CMacro-record...
//   CMacro    = text(name) count(steps) step-record...
//   step      = u32(0, reserved) count(properties) (text(name) text(value))...
//   count     = u16, or u16 0xFFFF then u32 for counts from 0xFFFF up
//   record    = class tag, then the body (see object_archive.h)

// The macro file's name; it lives in a folder the caller chooses.
inline constexpr char kMacroFileName[] = "ostreftp.mcr";

// What became of a macro-file read or write.
struct MacroFileResult {
    enum class Error {
        None,
        NotOpened,     // the file could not be opened for reading (missing, no access)
        InvalidFormat, // truncated or malformed, or a class the program does not have
        ReadFailed,    // opened but could not be read
        WriteFailed,   // could not be created or written
        OutOfMemory,
    };

    Error error = Error::None;
    std::string detail; // the system's or the parser's explanation

    bool ok() const { return error == Error::None; }
};

// `folder` + "/" + kMacroFileName.
std::string MacroFilePath(const std::string& folder);

// Reads the macros from the bytes of a macro file. On failure returns no macros and says why
// in `result`.
MacroList ParseMacroFile(std::span<const std::uint8_t> bytes, MacroFileResult& result);
MacroList ReadMacroFile(const std::string& path, MacroFileResult& result);

// Writes the macros in the file's layout.
void WriteMacros(CArchiveWriter& out, const MacroList& macros);
// Writes the macro file at `path`, replacing it only once the new file is complete.
MacroFileResult WriteMacroFile(const MacroList& macros, const std::string& path);
