#pragma once

#include <string>

// What a server said it can do in its answer to FEAT.
struct ServerFeatures {
    bool mlsd = false; // MLST (and with it MLSD)
    bool utf8 = false; // UTF8: names may be sent and received as UTF-8
};

// Reads the features from the text of a FEAT reply (one feature per line, its first word the
// feature's name, in any case); only an accepted reply has any.
ServerFeatures ParseFeatures(const std::string& replyText);
