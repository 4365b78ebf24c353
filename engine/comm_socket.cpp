#include "engine/comm_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "engine/message_queue.h"
#include "net/socket_errors.h"

CCommSocket::CCommSocket(CMessageQueue* cancels, HostAddressResolver resolver)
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

bool CCommSocket::Create(int family) {
    Close();
    m_fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return Fail(SocketErrorFromErrno(errno));
    return true;
}

void CCommSocket::Attach(int fd) {
    Close();
    m_fd = fd;
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    m_peer = SocketAddress{};
    m_peer.length = sizeof m_peer.storage;
    ::getpeername(m_fd, m_peer.Raw(), &m_peer.length);
}

void CCommSocket::Close() {
    m_tls.reset();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool CCommSocket::WaitFor(int fd, short events) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(m_timeoutMs);
    m_timedOut = false;
    for (;;) {
        if (Cancelled())
            return false;
        int wait = -1;
        if (m_timeoutMs > 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                m_timedOut = true;
                return Fail(SOCKERR_TIMEDOUT);
            }
            wait = static_cast<int>(left.count());
        }
        pollfd fds[2] = {{fd, events, 0}, {m_cancels ? m_cancels->CancelFd() : -1, POLLIN, 0}};
        const int ready = ::poll(fds, 2, wait);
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

bool CCommSocket::Resolve(const std::string& host, std::vector<SocketAddress>& addresses) {
    if (std::optional<SocketAddress> numeric = SocketAddress::FromNumeric(host, 0)) {
        addresses = {*numeric};
        return true;
    }
    CHostLookup lookup(host, m_resolver);
    if (lookup.ReadyFd() < 0)
        return Fail(SOCKERR_INVAL);
    // A cancel abandons the lookup: the helper thread finishes on its own.
    if (!WaitFor(lookup.ReadyFd(), POLLIN))
        return false;
    if (!lookup.Result(addresses) || addresses.empty())
        return Fail(SOCKERR_INVAL);
    return true;
}

bool CCommSocket::ConnectByName(const std::string& host, std::uint16_t port) {
    if (Cancelled())
        return false;
    std::vector<SocketAddress> addresses;
    if (!Resolve(host, addresses))
        return false;
    for (SocketAddress& address : addresses) {
        address.SetPort(port);
        if (Connect(address))
            return true;
        if (m_lastError == SOCKERR_INTR)
            return false; // a cancel ends the whole attempt
    }
    return false;
}

bool CCommSocket::Connect(const SocketAddress& address) {
    if (Cancelled() || !Create(address.Family()))
        return false;
    if (::connect(m_fd, address.Raw(), address.length) != 0) {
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

template <typename Call> TlsStep CCommSocket::RunTls(Call call) {
    for (;;) {
        const TlsStep step = call();
        if (step == TlsStep::WantRead || step == TlsStep::WantWrite) {
            if (!WaitFor(m_fd, step == TlsStep::WantRead ? POLLIN : POLLOUT))
                return TlsStep::Failed;
            continue;
        }
        if (step == TlsStep::Failed)
            Fail(SOCKERR_TLS);
        return step;
    }
}

bool CCommSocket::StartTls(SSL_CTX* context, const std::string& host, const TlsSessionPtr& resume) {
    if (Cancelled())
        return false;
    m_tls = std::make_unique<CTlsChannel>(context, m_fd, host, resume);
    if (!m_tls->Ok() || RunTls([&] { return m_tls->Handshake(); }) != TlsStep::Done) {
        if (m_lastError != SOCKERR_INTR)
            Fail(SOCKERR_TLS);
        m_tls.reset();
        return false;
    }
    return true;
}

bool CCommSocket::EndTls() {
    if (!m_tls)
        return true;
    // Closing at once could reset the connection over bytes the peer sent that we never read
    // (TLS 1.3 session tickets), and the peer would lose the end of the data: its answer to
    // the close_notify is awaited first.
    return RunTls([&] { return m_tls->Shutdown(); }) == TlsStep::Done &&
           RunTls([&] { return m_tls->AwaitPeerClose(); }) == TlsStep::Done;
}

long CCommSocket::ReceiveNow(void* data, std::size_t length) {
    if (m_tls) {
        std::size_t got = 0;
        switch (m_tls->Read(data, length, got)) {
        case TlsStep::Done:
            return static_cast<long>(got);
        case TlsStep::WantRead:
        case TlsStep::WantWrite:
            return kNothingYet;
        case TlsStep::Closed:
            return 0;
        case TlsStep::Failed:
            Fail(SOCKERR_TLS);
            return -1;
        }
    }
    for (;;) {
        const ssize_t got = ::recv(m_fd, data, length, MSG_DONTWAIT);
        if (got >= 0)
            return got;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return kNothingYet;
        Fail(SocketErrorFromErrno(errno));
        return -1;
    }
}

bool CCommSocket::Send(const void* data, std::size_t length) {
    const auto* bytes = static_cast<const char*>(data);
    if (Cancelled())
        return false;
    if (m_tls) {
        while (length > 0) {
            std::size_t sent = 0;
            if (RunTls([&] { return m_tls->Write(bytes, length, sent); }) != TlsStep::Done)
                return m_lastError == SOCKERR_INTR ? false : Fail(SOCKERR_TLS);
            bytes += sent;
            length -= sent;
        }
        return true;
    }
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
    if (m_tls) {
        std::size_t got = 0;
        switch (RunTls([&] { return m_tls->Read(data, length, got); })) {
        case TlsStep::Done:
            return static_cast<long>(got);
        case TlsStep::Closed:
            return 0;
        default:
            return -1;
        }
    }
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

bool CCommSocket::Listen(const SocketAddress& local) {
    if (!Create(local.Family()))
        return false;
    SocketAddress address = local;
    address.SetPort(0);
    if (::bind(m_fd, address.Raw(), address.length) != 0 || ::listen(m_fd, 5) != 0)
        return Fail(SocketErrorFromErrno(errno));
    return true;
}

bool CCommSocket::LocalAddress(SocketAddress& address) {
    address = SocketAddress{};
    address.length = sizeof address.storage;
    if (::getsockname(m_fd, address.Raw(), &address.length) != 0)
        return Fail(SocketErrorFromErrno(errno));
    return true;
}

std::unique_ptr<CCommSocket> CCommSocket::Accept(const SocketAddress& allowedPeer) {
    if (Cancelled())
        return nullptr;
    for (;;) {
        SocketAddress peer;
        peer.length = sizeof peer.storage;
        const int fd = ::accept4(m_fd, peer.Raw(), &peer.length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            if (!peer.SameHost(allowedPeer)) {
                ::close(fd);
                continue;
            }
            auto accepted = std::make_unique<CCommSocket>(m_cancels, m_resolver);
            accepted->Attach(fd);
            accepted->SetTimeout(m_timeoutMs);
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
