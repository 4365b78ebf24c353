#pragma once

#include <string>
#include <vector>

// The extensions of an "Ascii Types" value such as ".txt.htm.html", each with its leading dot,
// from the last to the first. Text before the first dot (a hand-edited "txt.htm") counts as one
// more extension; empty pieces and repeats (ignoring case) are dropped.
std::vector<std::string> SplitAsciiTypes(const std::string& types);
