#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "common/listing_line.h"

// The parse of one MLSD line: "fact=value;fact=value; name". The facts end at the first blank;
// the name is everything after that blank, byte for byte (blanks included). Fact names are
// read in any case. Dates are UTC, as the server gives them.
class CMlsdLine {
public:
    // The "current date and time" given to entries without a usable date, as LIST entries get
    // it. Unless fixed here, the clock is read at each Classify.
    void SetNow(std::time_t now) { m_fixedNow = now; }

    // Entry: the accessors describe it. Skip: the folder itself, its parent, "." and "..", or
    // a kind that is neither file, folder nor link. Invalid: no facts, a name that is empty
    // or holds '/', or a size too large for 63 bits.
    ListingVerdict Classify(std::string_view line);

    char Type() const { return m_type; } // 'd' folder, 'f' file, 'l' link
    const std::string& Name() const { return m_name; }
    const std::string& LinkTarget() const { return m_target; } // empty unless a link
    std::int64_t Size() const { return m_size; }               // bytes; 0 when not given
    std::int32_t Date() const { return m_date; }               // seconds since 1970, UTC

private:
    // false: not a kind the site map holds.
    bool TakeType(std::string_view value);

    std::optional<std::time_t> m_fixedNow;
    char m_type = 'f';
    std::string m_name;
    std::string m_target;
    std::int64_t m_size = 0;
    std::int32_t m_date = 0;
};

// Seconds since 1970 of an MLSD time "YYYYMMDDHHMMSS[.sss]" (UTC; the fraction is dropped);
// nothing when it is malformed or outside 1971-2037, the years a LIST date may have.
std::optional<std::int32_t> MlsdTime(std::string_view value);
