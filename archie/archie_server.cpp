/*
 * Splits a server text into host and port, keeping the default port unless a valid one follows the
 * last colon.
 */
#include "archie/archie_server.h"

#include <cctype>

bool ParseArchieServer(const std::string& serverText, ArchieServer& server) {
    std::size_t begin = 0;
    while (begin < serverText.size() && std::isspace(static_cast<unsigned char>(serverText[begin])))
        ++begin;
    // With no space found, npos minus begin still exceeds what is left, so substr takes the rest.
    std::string host = serverText.substr(begin, serverText.find(' ', begin) - begin);
    server = ArchieServer{};
    const std::size_t colon = host.rfind(':');
    if (colon == std::string::npos) {
        server.host = host;
        return !server.host.empty();
    }
    server.host = host.substr(0, colon);
    const std::string port = host.substr(colon + 1);
    // Five digits at most keep the value to 99999, so the sum below cannot overflow before the
    // range check.
    if (server.host.empty() || port.empty() || port.size() > 5)
        return false;
    unsigned value = 0;
    for (char c : port) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value == 0 || value > 65535)
        return false;
    server.port = static_cast<std::uint16_t>(value);
    return true;
}
