#pragma once

#include <functional>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <vector>

#include "net/socket_address.h"

// Turns a host name into an IPv4 address; false when it does not resolve. Runs on a helper
// thread, so it may block as long as the system's resolver does.
using HostResolver = std::function<bool(const std::string& host, in_addr& address)>;
// Turns a host name into its addresses, IPv6 and IPv4, in the order they are to be tried (ports
// left 0); false when it does not resolve. Runs on a helper thread as above.
using HostAddressResolver =
    std::function<bool(const std::string& host, std::vector<SocketAddress>& addresses)>;

// The system's resolver (getaddrinfo, IPv4).
bool SystemResolve(const std::string& host, in_addr& address);
// The system's resolver for every address family, in the system's order of preference.
bool SystemResolveAll(const std::string& host, std::vector<SocketAddress>& addresses);

// One host lookup running on a helper thread. The waiting side watches ReadyFd(); a lookup it
// no longer wants is simply dropped: the helper finishes on its own and frees what it shares.
class CHostLookup {
public:
    CHostLookup(const std::string& host, HostResolver resolver);
    CHostLookup(const std::string& host, HostAddressResolver resolver);
    ~CHostLookup();
    CHostLookup(const CHostLookup&) = delete;
    CHostLookup& operator=(const CHostLookup&) = delete;

    // Readable once the lookup has ended. -1 when the lookup could not be started.
    int ReadyFd() const;
    // After the end: whether the host resolved, and to what (the first IPv4 address).
    bool Result(in_addr& address) const;
    // After the end: whether the host resolved, and to which addresses.
    bool Result(std::vector<SocketAddress>& addresses) const;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};
