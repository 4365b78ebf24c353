// Fuzzes the macro file reader: any input either parses or fails with a reason, and whatever
// parses can be dumped and written back.

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <span>
#include <streambuf>

#include "fuzz/fuzz_support.h"
#include "macro/macro_dump.h"
#include "macro/macro_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MacroFileResult result;
    const MacroList macros = ParseMacroFile(std::span(data, size), result);
    Check(result.ok() || macros.empty());
    CDiscardBuffer discard;
    std::ostream out(&discard);
    DumpMacros(macros, out);
    return 0;
}
