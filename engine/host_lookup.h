#pragma once

#include <functional>
#include <memory>
#include <netinet/in.h>
#include <string>

// Turns a host name into an IPv4 address; false when it does not resolve. Runs on a helper
// thread, so it may block as long as the system's resolver does.
using HostResolver = std::function<bool(const std::string& host, in_addr& address)>;

// The system's resolver (getaddrinfo, IPv4).
bool SystemResolve(const std::string& host, in_addr& address);

// One host lookup running on a helper thread. The waiting side watches ReadyFd(); a lookup it
// no longer wants is simply dropped: the helper finishes on its own and frees what it shares.
class CHostLookup {
public:
    CHostLookup(const std::string& host, HostResolver resolver);
    ~CHostLookup();
    CHostLookup(const CHostLookup&) = delete;
    CHostLookup& operator=(const CHostLookup&) = delete;

    // Readable once the lookup has ended. -1 when the lookup could not be started.
    int ReadyFd() const;
    // After the end: whether the host resolved, and to what.
    bool Result(in_addr& address) const;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};
