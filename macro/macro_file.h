#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "macro/macro.h"

class CArchiveWriter;

// The macro file: the whole macro collection as object records (class tags, then each
// object's body), little-endian, no header.
//
//   file      = count(macros) CMacro-record...
//   CMacro    = text(name) count(steps) step-record...
//   step      = u32(0, reserved) count(properties) (text(name) text(value))...
//   count     = u16 (0xFFFF is the count 65535; nothing larger fits)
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
        TooLarge, // a count beyond 16 bits: nothing was written, the old file stands
    };

    Error error = Error::None;
    std::string detail;   // the system's or the parser's explanation; TooLarge: the macro's name
    unsigned message = 0; // TooLarge: the string-table text that says which count
    int code = 0;         // WriteFailed: the system's error number, when it gave one
    bool written = false; // a save: the file was written (false also when nothing had changed)

    bool ok() const { return error == Error::None; }
};

// `folder` + "/" + kMacroFileName.
std::string MacroFilePath(const std::string& folder);

// Reads the macros from the bytes of a macro file. On failure returns no macros and says why
// in `result`.
MacroList ParseMacroFile(std::span<const std::uint8_t> bytes, MacroFileResult& result);
MacroList ReadMacroFile(const std::string& path, MacroFileResult& result);

// Macros to write, in order, owned elsewhere.
using MacroRefs = std::vector<const CMacro*>;
MacroRefs Refs(const MacroList& macros);

// Whether every count of `macros` fits the file: TooLarge naming the first that does not.
MacroFileResult CheckMacroCounts(const MacroRefs& macros);
// Writes the macros in the file's layout; their counts must have passed CheckMacroCounts.
void WriteMacros(CArchiveWriter& out, const MacroRefs& macros);
// Writes the macro file at `path`, replacing it only once the new file is complete. Macros
// that do not fit the file are refused before anything is written.
MacroFileResult WriteMacroFile(const MacroRefs& macros, const std::string& path);
MacroFileResult WriteMacroFile(const MacroList& macros, const std::string& path);
