#pragma once

#include <string>
#include <string_view>
#include <vector>

// One line of the distribution folder's file list "image.lst": four fields, the first unused.
struct ImageLine {
    std::string source;    // field 2: the file in the distribution folder
    std::string target;    // field 3: the installed file's name, may hold spaces
    std::string subfolder; // field 4: empty for "\", the destination folder itself
    // Why the line cannot be installed: 0 when it can, else the message that ends the
    // installation (a source name that leaves the distribution folder is a missing file, a
    // target that leaves the destination one that cannot be created).
    unsigned error = 0;
};

// Splits the file list into its lines and their fields. A line ends at a carriage return,
// which takes the character after it along; text after the last one is a line too. Lines are
// trimmed of white space, and those left empty are dropped.
std::vector<ImageLine> ReadImageList(std::string_view text);

// One trimmed, non-empty line.
ImageLine ParseImageLine(std::string_view line);
