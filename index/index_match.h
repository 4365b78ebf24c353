#pragma once

#include <string>
#include <string_view>

class CFTP_FileBase;

// The name of an index entry, upper case, taken apart for matching: "PUB/TOOLS/PLOT.ZIP" has
// the path "PUB/TOOLS", the short name "PLOT" and the extension "ZIP".
struct IndexEntryName {
    explicit IndexEntryName(std::string name);

    std::string full;
    std::string path;      // before the last "/" of the name without its extension
    std::string shortName; // after it
    // Whether the short name holds any of the wildcard characters; worked out once per entry
    // because every candidate of the entry asks.
    bool hasWildcard = false;
};

// Scores of a file for an entry: 0 no match, up to 100 the same name.
inline constexpr int kScoreSameName = 100;
inline constexpr int kScoreSameBase = 90;
inline constexpr int kScoreWildcard = 80;

// The score the entry gives `file`, whose best score so far is `best`; 0 when the entry does
// not beat it. Names are compared in upper case. The rules are a heuristic, kept as they are
// so that an index gives the same descriptions it always gave: the same name, the same name
// but for the extension, the name with punctuation taken as wildcards, a name that spells the
// file's folders before the file's own, a short name that begins or ends the file's.
int ScoreIndexMatch(const IndexEntryName& entry, const CFTP_FileBase& file, int best);

// The characters that stand for any text in an entry's short name.
inline constexpr std::string_view kIndexWildcards = "%?*_-$@~#";

// Whether `file` fits `pattern` when each of "%?*_-$@~#" in the pattern stands for any text.
// A single pass from the left that never backs up.
bool IndexWildcardMatch(std::string_view pattern, std::string_view file);
