/*
 * Resolves host names without blocking the caller. A detached helper thread runs the resolver,
 * stores the outcome under a mutex and then signals an eventfd that the waiting side polls; after
 * that the Result methods copy the outcome out. Both sides hold the shared state through a
 * shared_ptr, so either may finish first. The two System functions are resolvers over getaddrinfo
 * that can be passed to the constructors.
 */
#include "net/host_lookup.h"

#include <arpa/inet.h>
#include <cstring>
#include <mutex>
#include <netdb.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

// State owned jointly by the lookup object and its helper thread. The last owner closes the
// descriptor, so the helper never writes to a number that has been closed and reused.
struct CHostLookup::Shared {
    ~Shared() {
        if (readyFd >= 0)
            ::close(readyFd);
    }
    int readyFd = -1;
    std::mutex mutex;
    bool done = false;
    bool resolved = false;
    std::vector<SocketAddress> addresses;
};

bool SystemResolve(const std::string& host, in_addr& address) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // One socket type keeps getaddrinfo from listing the same address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* results = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &results) != 0 || results == nullptr)
        return false;
    address = reinterpret_cast<const sockaddr_in*>(results->ai_addr)->sin_addr;
    ::freeaddrinfo(results);
    return true;
}

bool SystemResolveAll(const std::string& host, std::vector<SocketAddress>& addresses) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // Leaves out address families for which this machine has no address configured.
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo* results = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &results) != 0 || results == nullptr)
        return false;
    addresses.clear();
    for (const addrinfo* result = results; result; result = result->ai_next)
        if (result->ai_family == AF_INET || result->ai_family == AF_INET6)
            addresses.push_back(SocketAddress::From(result->ai_addr, result->ai_addrlen));
    ::freeaddrinfo(results);
    return !addresses.empty();
}

// Wraps the IPv4-only resolver as one that fills an address list, so a single thread routine
// serves both kinds.
CHostLookup::CHostLookup(const std::string& host, HostResolver resolver)
    : CHostLookup(host, HostAddressResolver(
                            [resolver = std::move(resolver)](const std::string& name,
                                                             std::vector<SocketAddress>& found) {
                                in_addr address{};
                                if (!resolver(name, address))
                                    return false;
                                sockaddr_in ipv4{};
                                ipv4.sin_family = AF_INET;
                                ipv4.sin_addr = address;
                                found.push_back(SocketAddress::From(
                                    reinterpret_cast<const sockaddr*>(&ipv4), sizeof ipv4));
                                return true;
                            })) {}

CHostLookup::CHostLookup(const std::string& host, HostAddressResolver resolver)
    : m_shared(std::make_shared<Shared>()) {
    m_shared->readyFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // No thread is started here, so done stays false and both Result methods return false.
    if (m_shared->readyFd < 0)
        return;
    try {
        // Everything is captured by value, because the thread may outlive both this object and the
        // caller's string.
        std::thread([shared = m_shared, host, resolver = std::move(resolver)] {
            std::vector<SocketAddress> addresses;
            const bool resolved = resolver(host, addresses) && !addresses.empty();
            {
                std::lock_guard lock(shared->mutex);
                shared->done = true;
                shared->resolved = resolved;
                shared->addresses = std::move(addresses);
            }
            // Signalled only after the outcome is stored, so whoever wakes on the descriptor finds
            // done already set.
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = ::write(shared->readyFd, &one, sizeof one);
        }).detach();
    } catch (const std::system_error&) {
        ::close(m_shared->readyFd);
        m_shared->readyFd = -1;
    }
}

CHostLookup::~CHostLookup() = default;

int CHostLookup::ReadyFd() const {
    return m_shared->readyFd;
}

bool CHostLookup::Result(in_addr& address) const {
    std::lock_guard lock(m_shared->mutex);
    if (!m_shared->done || !m_shared->resolved)
        return false;
    // A host with only IPv6 addresses did resolve, yet this overload returns false for it.
    for (const SocketAddress& found : m_shared->addresses) {
        if (const in_addr* ipv4 = found.Ipv4()) {
            address = *ipv4;
            return true;
        }
    }
    return false;
}

bool CHostLookup::Result(std::vector<SocketAddress>& addresses) const {
    std::lock_guard lock(m_shared->mutex);
    if (!m_shared->done || !m_shared->resolved)
        return false;
    addresses = m_shared->addresses;
    return true;
}
