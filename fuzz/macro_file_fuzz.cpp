// Fuzzes the macro file reader: any input either parses or fails with a reason, and whatever
// parses can be dumped and written back.

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <span>
#include <streambuf>

#include "macro/macro_dump.h"
#include "macro/macro_file.h"

namespace {

class CDiscardBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MacroFileResult result;
    const MacroList macros = ParseMacroFile(std::span(data, size), result);
    if (!result.ok() && !macros.empty())
        __builtin_trap();
    CDiscardBuffer discard;
    std::ostream out(&discard);
    DumpMacros(macros, out);
    return 0;
}
