/*
 * Keeps an IPv4 or IPv6 address in one sockaddr_storage and reads it through the layout that its
 * family field selects. FromNumeric and From build values; the other methods branch on the family,
 * which therefore has to be set before the port or the text is asked for. Any family other than
 * IPv6 is read with the IPv4 layout by the port and text methods.
 */
#include "net/socket_address.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>

namespace {

sockaddr_in* AsIpv4(sockaddr_storage& storage) {
    return reinterpret_cast<sockaddr_in*>(&storage);
}
const sockaddr_in* AsIpv4(const sockaddr_storage& storage) {
    return reinterpret_cast<const sockaddr_in*>(&storage);
}
sockaddr_in6* AsIpv6(sockaddr_storage& storage) {
    return reinterpret_cast<sockaddr_in6*>(&storage);
}
const sockaddr_in6* AsIpv6(const sockaddr_storage& storage) {
    return reinterpret_cast<const sockaddr_in6*>(&storage);
}

// The 4 bytes of an IPv4 address, also when it is mapped into IPv6; false for other IPv6.
bool Ipv4Bytes(const SocketAddress& address, in_addr& bytes) {
    if (address.Family() == AF_INET) {
        bytes = AsIpv4(address.storage)->sin_addr;
        return true;
    }
    const in6_addr& six = AsIpv6(address.storage)->sin6_addr;
    if (address.Family() != AF_INET6 || !IN6_IS_ADDR_V4MAPPED(&six))
        return false;
    std::memcpy(&bytes, six.s6_addr + 12, sizeof bytes);
    return true;
}

} // namespace

std::optional<SocketAddress> SocketAddress::FromNumeric(const std::string& host,
                                                        std::uint16_t port) {
    SocketAddress address;
    if (::inet_pton(AF_INET, host.c_str(), &AsIpv4(address.storage)->sin_addr) == 1) {
        address.storage.ss_family = AF_INET;
        address.length = sizeof(sockaddr_in);
    } else if (::inet_pton(AF_INET6, host.c_str(), &AsIpv6(address.storage)->sin6_addr) == 1) {
        address.storage.ss_family = AF_INET6;
        address.length = sizeof(sockaddr_in6);
    } else {
        return std::nullopt;
    }
    // Comes after the family is set, since SetPort picks the layout by it.
    address.SetPort(port);
    return address;
}

SocketAddress SocketAddress::From(const sockaddr* raw, socklen_t length) {
    SocketAddress address;
    // Capped so that the copy cannot overrun the storage; bytes beyond a shorter address stay
    // zero.
    address.length = std::min<socklen_t>(length, sizeof address.storage);
    std::memcpy(&address.storage, raw, address.length);
    return address;
}

std::uint16_t SocketAddress::Port() const {
    return ntohs(IsIpv6() ? AsIpv6(storage)->sin6_port : AsIpv4(storage)->sin_port);
}

void SocketAddress::SetPort(std::uint16_t port) {
    if (IsIpv6())
        AsIpv6(storage)->sin6_port = htons(port);
    else
        AsIpv4(storage)->sin_port = htons(port);
}

std::string SocketAddress::HostText() const {
    char text[INET6_ADDRSTRLEN] = "";
    if (IsIpv6())
        ::inet_ntop(AF_INET6, &AsIpv6(storage)->sin6_addr, text, sizeof text);
    else
        ::inet_ntop(AF_INET, &AsIpv4(storage)->sin_addr, text, sizeof text);
    return text;
}

bool SocketAddress::SameHost(const SocketAddress& other) const {
    in_addr mine{}, theirs{};
    const bool mineIs4 = Ipv4Bytes(*this, mine);
    const bool theirsIs4 = Ipv4Bytes(other, theirs);
    if (mineIs4 || theirsIs4)
        return mineIs4 && theirsIs4 && mine.s_addr == theirs.s_addr;
    return IsIpv6() && other.IsIpv6() &&
           std::memcmp(&AsIpv6(storage)->sin6_addr, &AsIpv6(other.storage)->sin6_addr,
                       sizeof(in6_addr)) == 0;
}

// Unlike SameHost, this gives null for a mapped address. The pointer leads into this object and is
// valid only as long as it is.
const in_addr* SocketAddress::Ipv4() const {
    return Family() == AF_INET ? &AsIpv4(storage)->sin_addr : nullptr;
}
