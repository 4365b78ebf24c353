#pragma once

#include <string>

// The installation folder as typed into the folder box or given with --dest, made into the
// absolute path that the installation, the shortcuts and navlo's settings use.
struct DestinationCheck {
    std::string folder;   // the absolute folder, without a final "/"; empty when refused
    unsigned message = 0; // 0 when accepted, else the message that refuses the text
};

// "~" and "~/..." stand for `home`; an absolute path is taken as it is; a relative one is made
// absolute against `currentFolder`, or refused when that is empty (the wizard, whose current
// folder is nobody's choice). A text that is empty or only white space is refused, and so are
// "~NAME" and "~" without a home folder. The path is normalised ("." and ".." folded).
DestinationCheck ResolveDestination(const std::string& text, const std::string& home,
                                    const std::string& currentFolder);

// Whether the installation can make and fill the absolute folder `folder`: the folder itself
// or, while it does not exist, its nearest existing parent must be a folder that may be written
// and entered. 0 when it can, else the message that refuses it.
unsigned CheckDestinationWritable(const std::string& folder);

// The user's home folder ($HOME); empty when there is none.
std::string HomeFolder();
