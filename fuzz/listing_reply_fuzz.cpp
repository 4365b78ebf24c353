// Feeds arbitrary bytes as what a server sends for a listing and for FEAT: every line through
// the LIST and the MLSD parsers (one of each for the whole listing, as the engine keeps them)
// and the parser of list files' `ls -lR` forms, and the whole text as a FEAT reply. An entry either
// parser takes must be one the site map can hold: a name that is neither empty nor holds '/'.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/listing_line.h"
#include "engine/mlsd_line.h"
#include "engine/server_features.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CListingLine list;
    CListingLine ls(ListingForms::LsOutput);
    CMlsdLine mlsd;
    list.SetNow(1'700'000'000);
    ls.SetNow(1'700'000'000);
    mlsd.SetNow(1'700'000'000);
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (list.Parse(line))
            (void)list.Name();
        if (ls.Classify(line) == ListingVerdict::Entry &&
            (ls.Name().empty() || ls.Name().find('/') != std::string::npos))
            std::abort();
        if (mlsd.Classify(line) == ListingVerdict::Entry &&
            (mlsd.Name().empty() || mlsd.Name().find('/') != std::string::npos))
            std::abort();
    }
    (void)ParseFeatures(text);
    return 0;
}
