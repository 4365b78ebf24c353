#pragma once

#include <cstdint>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <sys/socket.h>

// An IPv4 or IPv6 address with a port, as the socket calls take it.
struct SocketAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;

    // A numeric address ("192.0.2.7", "2001:db8::1"); nothing for a name.
    static std::optional<SocketAddress> FromNumeric(const std::string& host, std::uint16_t port);
    static SocketAddress From(const sockaddr* address, socklen_t length);

    int Family() const { return storage.ss_family; }
    bool IsIpv6() const { return Family() == AF_INET6; }
    std::uint16_t Port() const;
    void SetPort(std::uint16_t port);
    // The address without its port, in its usual text form ("::1", "127.0.0.1").
    std::string HostText() const;
    // Whether both name the same host; an IPv4 address mapped into IPv6 is the IPv4 address.
    bool SameHost(const SocketAddress& other) const;

    const sockaddr* Raw() const { return reinterpret_cast<const sockaddr*>(&storage); }
    sockaddr* Raw() { return reinterpret_cast<sockaddr*>(&storage); }
    // An IPv4 address's four bytes in network order; null for IPv6.
    const in_addr* Ipv4() const;
};
