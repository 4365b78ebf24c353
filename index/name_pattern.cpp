#include "index/name_pattern.h"

namespace {

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

std::string FindNamePattern(const std::string& named) {
    if (named.find_first_of("*?") != std::string::npos)
        return named;
    return "*" + named + "*";
}

bool MatchesNamePattern(std::string_view pattern, std::string_view name) {
    if (pattern.empty())
        return true;
    // Greedy walk that, on a mismatch, lets the last "*" swallow one more character and tries
    // again from there. Only the last "*" needs retrying: what an earlier one matched can
    // always be left as it is. So the walk is linear in the name for each retry, never
    // exponential.
    std::size_t p = 0, n = 0;
    std::size_t starAt = std::string_view::npos; // the pattern position after the last "*"
    std::size_t starName = 0;                    // where in the name that "*" run ends now
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            while (p < pattern.size() && pattern[p] == '*')
                ++p;
            starAt = p;
            starName = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || Upper(pattern[p]) == Upper(name[n]))) {
            ++p;
            ++n;
        } else if (starAt != std::string_view::npos) {
            p = starAt;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}
