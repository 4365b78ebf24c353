/*
 * Builds the PORT and EPRT command lines from command words in the string table and a socket
 * address, without a line ending.
 */
#include "engine/port_command.h"

#include <cstdio>

#include "common/string_table.h"

std::string PortCommand(const in_addr& address, std::uint16_t port) {
    // s_addr is in network order, so its bytes in memory already stand in written order.
    const auto* host = reinterpret_cast<const std::uint8_t*>(&address.s_addr);
    char argument[32];
    std::snprintf(argument, sizeof argument, " %d,%d,%d,%d,%d,%d", host[0], host[1], host[2],
                  host[3], port >> 8, port & 0xFF);
    return std::string(LoadString(IDS_CMD_PORT)) + argument;
}

std::string EprtCommand(const SocketAddress& address) {
    return std::string(LoadString(IDS_CMD_EPRT)) + " |" + (address.IsIpv6() ? "2" : "1") + "|" +
           address.HostText() + "|" + std::to_string(address.Port()) + "|";
}
