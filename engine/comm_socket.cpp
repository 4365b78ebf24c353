/*
 * Runs a non-blocking stream socket, plain or under TLS, and turns every system or TLS result into
 * Done, Wait or Failed. An outgoing connection goes through StartConnect, FinishConnect after a
 * Wait, optionally StartTls and ContinueTls, then Send and Receive, and EndTls before Close. An
 * incoming one goes through Listen, LocalAddress to learn the port, and Accept, which hands back a
 * second socket. Fail and WaitFor are the shared exits that store the error code or the poll
 * events. While m_tls is set, Send and Receive go through it instead of the bare descriptor.
 */
#include "engine/comm_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net/socket_errors.h"

CCommSocket::~CCommSocket() {
    Close();
}

CCommSocket::Io CCommSocket::Fail(int error) {
    m_lastError = error;
    return Io::Failed;
}

CCommSocket::Io CCommSocket::WaitFor(short events) {
    m_wants = events;
    return Io::Wait;
}

bool CCommSocket::Create(int family) {
    // Create may be called on a socket in use: the old descriptor and its TLS layer go first, or
    // the descriptor would leak.
    Close();
    m_fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0) {
        Fail(SocketErrorFromErrno(errno));
        return false;
    }
    return true;
}

void CCommSocket::Attach(int fd) {
    Close();
    m_fd = fd;
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    m_peer = SocketAddress{};
    // getpeername reads the length as the room available and overwrites it with the size of the
    // address it stored.
    m_peer.length = sizeof m_peer.storage;
    ::getpeername(m_fd, m_peer.Raw(), &m_peer.length);
}

void CCommSocket::Close() {
    // The TLS channel was built on m_fd, so it goes before the descriptor is closed.
    m_tls.reset();
    m_tlsShutDown = false;
    if (m_fd >= 0)
        ::close(m_fd);
    // With -1 stored, a second Close, such as the destructor's, does not close a number the system
    // may have given to another file since.
    m_fd = -1;
}

int CCommSocket::Release() {
    m_tls.reset();
    const int fd = m_fd;
    // Forgetting the descriptor without closing it passes ownership to the caller; the destructor
    // then leaves it alone.
    m_fd = -1;
    return fd;
}

CCommSocket::Io CCommSocket::StartConnect(const SocketAddress& address) {
    if (!Create(address.Family()))
        return Io::Failed;
    m_peer = address;
    if (::connect(m_fd, address.Raw(), address.length) == 0)
        return Io::Done;
    // EINPROGRESS is the normal answer of a non-blocking connect; the socket turns writable once
    // the attempt has succeeded or failed.
    if (errno != EINPROGRESS)
        return Fail(SocketErrorFromErrno(errno));
    return WaitFor(POLLOUT);
}

CCommSocket::Io CCommSocket::FinishConnect() {
    // Writability alone does not mean success: SO_ERROR holds the outcome of the attempt, 0 if it
    // connected. Asked before the socket is writable, it would also give 0.
    int error = 0;
    socklen_t length = sizeof error;
    ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length);
    if (error != 0)
        return Fail(SocketErrorFromErrno(error));
    return Io::Done;
}

CCommSocket::Io CCommSocket::FromTls(TlsStep step) {
    switch (step) {
    case TlsStep::Done:
    case TlsStep::Closed:
        return Io::Done;
    case TlsStep::WantRead:
        return WaitFor(POLLIN);
    case TlsStep::WantWrite:
        return WaitFor(POLLOUT);
    case TlsStep::Failed:
        break;
    }
    return Fail(SOCKERR_TLS);
}

CCommSocket::Io CCommSocket::StartTls(SSL_CTX* context, const std::string& host,
                                      const TlsSessionPtr& resume) {
    m_tls = std::make_unique<CTlsChannel>(context, m_fd, host, resume);
    if (!m_tls->Ok()) {
        m_tls.reset();
        return Fail(SOCKERR_TLS);
    }
    return ContinueTls();
}

CCommSocket::Io CCommSocket::ContinueTls() {
    const TlsStep step = m_tls->Handshake();
    // Closed must be caught here, since FromTls would turn it into Done and a peer that hung up
    // during the handshake would pass for an encrypted connection.
    if (step == TlsStep::Closed || step == TlsStep::Failed) {
        m_tls.reset();
        return Fail(SOCKERR_TLS);
    }
    return FromTls(step);
}

CCommSocket::Io CCommSocket::EndTls() {
    if (!m_tls)
        return Io::Done;
    // Closing at once could reset the connection over bytes the peer sent that we never read
    // (TLS 1.3 session tickets), and the peer would lose the end of the data: its answer to
    // the close_notify is awaited first.
    if (!m_tlsShutDown) {
        const Io shutdown = FromTls(m_tls->Shutdown());
        if (shutdown != Io::Done)
            return shutdown;
        // Remembered so that a call repeated after Wait goes straight to awaiting the peer instead
        // of starting the shutdown again.
        m_tlsShutDown = true;
    }
    return FromTls(m_tls->AwaitPeerClose());
}

CCommSocket::Io CCommSocket::Send(const void* data, std::size_t length, std::size_t& sent) {
    const auto* bytes = static_cast<const char*>(data);
    // `sent` is the caller's running total and survives a Wait: with length 10 and sent 4, a write
    // that takes 3 bytes makes it 7, and the next call starts at byte 7.
    while (sent < length) {
        if (m_tls) {
            std::size_t written = 0;
            const TlsStep step = m_tls->Write(bytes + sent, length - sent, written);
            if (step == TlsStep::Done) {
                sent += written;
                continue;
            }
            // FromTls would report Closed as Done although bytes are still unsent.
            if (step == TlsStep::Closed)
                return Fail(SOCKERR_TLS);
            return FromTls(step);
        }
        // Without MSG_NOSIGNAL, writing to a connection the peer has closed raises SIGPIPE, which
        // ends the process by default.
        const ssize_t written = ::send(m_fd, bytes + sent, length - sent, MSG_NOSIGNAL);
        if (written >= 0) {
            sent += static_cast<std::size_t>(written);
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return WaitFor(POLLOUT);
        return Fail(SocketErrorFromErrno(errno));
    }
    return Io::Done;
}

CCommSocket::Io CCommSocket::Receive(void* data, std::size_t length, long& got) {
    got = 0;
    if (m_tls) {
        std::size_t read = 0;
        const TlsStep step = m_tls->Read(data, length, read);
        // On Closed `got` stays 0 and FromTls gives Done, the same end of data that a plain recv
        // of 0 reports below.
        if (step == TlsStep::Done)
            got = static_cast<long>(read);
        return FromTls(step);
    }
    for (;;) {
        const ssize_t read = ::recv(m_fd, data, length, 0);
        if (read >= 0) {
            got = read;
            return Io::Done;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return WaitFor(POLLIN);
        return Fail(SocketErrorFromErrno(errno));
    }
}

bool CCommSocket::Listen(const SocketAddress& local) {
    if (!Create(local.Family()))
        return false;
    // A copy, because the port is cleared: binding to port 0 makes the system pick a free one.
    SocketAddress address = local;
    address.SetPort(0);
    if (::bind(m_fd, address.Raw(), address.length) != 0 || ::listen(m_fd, 5) != 0) {
        Fail(SocketErrorFromErrno(errno));
        return false;
    }
    return true;
}

bool CCommSocket::LocalAddress(SocketAddress& address) {
    address = SocketAddress{};
    address.length = sizeof address.storage;
    if (::getsockname(m_fd, address.Raw(), &address.length) != 0) {
        Fail(SocketErrorFromErrno(errno));
        return false;
    }
    return true;
}

CCommSocket::Io CCommSocket::Accept(const SocketAddress& allowedPeer,
                                    std::unique_ptr<CCommSocket>& accepted) {
    // Loops until an allowed peer, an empty queue or an error, so a stranger's connection does not
    // use up the call.
    for (;;) {
        SocketAddress peer;
        peer.length = sizeof peer.storage;
        const int fd = ::accept4(m_fd, peer.Raw(), &peer.length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            if (!peer.SameHost(allowedPeer)) {
                ::close(fd);
                continue;
            }
            accepted = std::make_unique<CCommSocket>();
            accepted->Attach(fd);
            return Io::Done;
        }
        // ECONNABORTED concerns one connection that went away while queued; the listening socket
        // still works, so the next is tried.
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return WaitFor(POLLIN);
        return Fail(SocketErrorFromErrno(errno));
    }
}
