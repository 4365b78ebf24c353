/*
 * Runs a blocking name resolver on a detached thread and signals its end through an eventfd. The
 * lookup object and the thread co-own one state block, so either may finish first. A waiter polls
 * the descriptor, then reads the result under the mutex.
 */
#include "engine/host_lookup.h"

#include <arpa/inet.h>
#include <cstring>
#include <mutex>
#include <netdb.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

struct CHostLookup::Shared {
    // Runs when the last owner lets go, so the descriptor stays open for the helper's write even
    // after the lookup is dropped.
    ~Shared() {
        if (readyFd >= 0)
            ::close(readyFd);
    }
    int readyFd = -1;
    std::mutex mutex;
    bool done = false;
    bool resolved = false;
    in_addr address{};
};

bool SystemResolve(const std::string& host, in_addr& address) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* results = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &results) != 0 || results == nullptr)
        return false;
    // The cast holds because the hints admit only AF_INET; later results are ignored.
    address = reinterpret_cast<const sockaddr_in*>(results->ai_addr)->sin_addr;
    ::freeaddrinfo(results);
    return true;
}

CHostLookup::CHostLookup(const std::string& host, HostResolver resolver)
    : m_shared(std::make_shared<Shared>()) {
    m_shared->readyFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_shared->readyFd < 0)
        return;
    try {
        std::thread([shared = m_shared, host, resolver = std::move(resolver)] {
            in_addr address{};
            const bool resolved = resolver(host, address);
            {
                std::lock_guard lock(shared->mutex);
                shared->done = true;
                shared->resolved = resolved;
                shared->address = address;
            }
            // Signalled after the result is stored, so a woken waiter finds done set. An eventfd
            // takes an 8-byte count.
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = ::write(shared->readyFd, &one, sizeof one);
        }).detach();
    } catch (const std::system_error&) {
        ::close(m_shared->readyFd);
        // Keeps ~Shared from closing the descriptor twice and tells callers that no lookup
        // started.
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
    address = m_shared->address;
    return true;
}
