#include "engine/comm_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "engine/message_queue.h"
#include "engine/socket_errors.h"

CCommSocket::CCommSocket(CMessageQueue* cancels, HostResolver resolver)
    : m_cancels(cancels), m_resolver(std::move(resolver)) {}

CCommSocket::~CCommSocket() {
    Close();
}

bool CCommSocket::Fail(int error) {
    m_lastError = error;
    return false;
}

bool CCommSocket::Cancelled() {
    // An end of the thread cancels too: the program is closing and nothing may hold it up.
    return m_cancels && (m_cancels->TakeCancel() || m_cancels->EndPending()) && !Fail(SOCKERR_INTR);
}

bool CCommSocket::Create() {
    Close();
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return Fail(SocketErrorFromErrno(errno));
    return true;
}

void CCommSocket::Attach(int fd) {
    Close();
    m_fd = fd;
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    socklen_t length = sizeof m_peer;
    ::getpeername(m_fd, reinterpret_cast<sockaddr*>(&m_peer), &length);
}

void CCommSocket::Close() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool CCommSocket::WaitFor(int fd, short events) {
    for (;;) {
        if (Cancelled())
            return false;
        pollfd fds[2] = {{fd, events, 0}, {m_cancels ? m_cancels->CancelFd() : -1, POLLIN, 0}};
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return Fail(SocketErrorFromErrno(errno));
        }
        if (fds[1].revents & POLLIN)
            m_cancels->DrainCancelFd(); // the queue itself tells whether a cancel waits
        if (fds[0].revents)
            return !Cancelled();
    }
}

bool CCommSocket::Resolve(const std::string& host, in_addr& address) {
    if (::inet_pton(AF_INET, host.c_str(), &address) == 1)
        return true;
    CHostLookup lookup(host, m_resolver);
    if (lookup.ReadyFd() < 0)
        return Fail(SOCKERR_INVAL);
    // A cancel abandons the lookup: the helper thread finishes on its own.
    if (!WaitFor(lookup.ReadyFd(), POLLIN))
        return false;
    if (!lookup.Result(address))
        return Fail(SOCKERR_INVAL);
    return true;
}

bool CCommSocket::ConnectByName(const std::string& host, std::uint16_t port) {
    if (Cancelled())
        return false;
    if (m_fd < 0 && !Create())
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    if (!Resolve(host, address.sin_addr))
        return false;
    address.sin_port = htons(port);
    if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EINPROGRESS)
            return Fail(SocketErrorFromErrno(errno));
        if (!WaitFor(m_fd, POLLOUT))
            return false;
        int error = 0;
        socklen_t length = sizeof error;
        ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error != 0)
            return Fail(SocketErrorFromErrno(error));
    }
    m_peer = address;
    return true;
}

bool CCommSocket::Send(const void* data, std::size_t length) {
    const auto* bytes = static_cast<const char*>(data);
    if (Cancelled())
        return false;
    while (length > 0) {
        const ssize_t sent = ::send(m_fd, bytes, length, MSG_NOSIGNAL);
        if (sent >= 0) {
            bytes += sent;
            length -= static_cast<std::size_t>(sent);
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return Fail(SocketErrorFromErrno(errno));
        if (!WaitFor(m_fd, POLLOUT))
            return false;
    }
    return true;
}

long CCommSocket::Receive(void* data, std::size_t length) {
    if (Cancelled())
        return -1;
    for (;;) {
        const ssize_t got = ::recv(m_fd, data, length, 0);
        if (got >= 0)
            return got;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            Fail(SocketErrorFromErrno(errno));
            return -1;
        }
        if (!WaitFor(m_fd, POLLIN))
            return -1;
    }
}

bool CCommSocket::Listen(const in_addr& local) {
    if (!Create())
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr = local;
    address.sin_port = 0;
    if (::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_fd, 5) != 0)
        return Fail(SocketErrorFromErrno(errno));
    return true;
}

bool CCommSocket::LocalAddress(sockaddr_in& address) {
    socklen_t length = sizeof address;
    if (::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return Fail(SocketErrorFromErrno(errno));
    return true;
}

std::unique_ptr<CCommSocket> CCommSocket::Accept(const in_addr& allowedPeer) {
    if (Cancelled())
        return nullptr;
    for (;;) {
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        const int fd = ::accept4(m_fd, reinterpret_cast<sockaddr*>(&peer), &length,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            if (peer.sin_family != AF_INET || peer.sin_addr.s_addr != allowedPeer.s_addr) {
                ::close(fd);
                continue;
            }
            auto accepted = std::make_unique<CCommSocket>(m_cancels, m_resolver);
            accepted->Attach(fd);
            return accepted;
        }
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            Fail(SocketErrorFromErrno(errno));
            return nullptr;
        }
        if (!WaitFor(m_fd, POLLIN))
            return nullptr;
    }
}
