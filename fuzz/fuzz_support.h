#pragma once

#include <streambuf>

// What the fuzz targets share: a failed expectation stops the run where the fuzzer sees it,
// and a stream buffer that takes a dump's characters and keeps none of them.

inline void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

class CDiscardBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};
