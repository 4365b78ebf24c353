#pragma once

#include <cstdint>
#include <netinet/in.h>
#include <string>

#include "net/socket_address.h"

// The PORT command that tells the server where to connect: the four bytes of the address and
// the port's high and low bytes, as in "PORT 192,168,1,5,4,1" (one blank after the word).
std::string PortCommand(const in_addr& address, std::uint16_t port);

// The same for any address family (RFC 2428): "EPRT |2|2001:db8::1|1025|", "EPRT |1|...".
std::string EprtCommand(const SocketAddress& address);
