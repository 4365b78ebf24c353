#pragma once

#include <cstdint>
#include <string>

constexpr std::uint16_t kArchiePort = 1525;

// Where a search goes: a host name or dotted address, and the port.
struct ArchieServer {
    std::string host;
    std::uint16_t port = kArchiePort;
};

// The server named by a server-box text (or a hosts-file line): leading white space removed,
// cut at the first space, so a description may follow the host. Then "host:port" names another
// port than 1525. False when the host is empty; also when a port is given that is not a number
// of 1..65535, with the host still filled in.
bool ParseArchieServer(const std::string& serverText, ArchieServer& server);
