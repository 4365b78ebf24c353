#pragma once

#include <string_view>

// A name from a listing, a server file or a macro may hold any byte but "/". A CR or LF would
// end the command early and what follows would reach the server as a command of its own, under
// the user's login; a NUL is cut off by many servers.
inline bool BreaksCommandLine(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}
