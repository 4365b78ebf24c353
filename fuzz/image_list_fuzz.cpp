// Feeds arbitrary bytes as setup's file list. Every line the reader accepts must name a source
// inside the distribution folder and a target inside the destination, one level deep.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "setup/image_list.h"

namespace {

bool Holds(std::string_view text, std::string_view what) {
    return text.find(what) != std::string_view::npos;
}

bool IsPlain(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && !Holds(name, "/") &&
           !Holds(name, "\\") && !Holds(name, std::string_view("\0", 1));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const ImageLine& line : ReadImageList(text)) {
        if (line.error != 0)
            continue;
        Check(IsPlain(line.target));
        Check(line.subfolder.empty() || IsPlain(line.subfolder));
        std::string_view source = line.source;
        Check(!source.empty() && source.front() != '/');
        for (std::size_t slash; (slash = source.find('/')) != std::string_view::npos;
             source.remove_prefix(slash + 1))
            Check(IsPlain(source.substr(0, slash)));
        Check(IsPlain(source));
    }
    return 0;
}
