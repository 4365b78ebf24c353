#pragma once

#include <arpa/inet.h>
#include <cstdint>
#include <netinet/in.h>

// The IPv4 loopback address with a port: every test server and client here uses no other.
inline sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}
