#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <netinet/in.h>
#include <string>

#include "net/socket_address.h"
#include "net/tls_channel.h"

// A non-blocking stream socket of the comms thread. No call waits: one that cannot go on
// returns Wait, and Wants() names the poll events to wait for before calling it again (the
// comms thread's loop waits for them, with every other socket's). Failures leave their
// socket error code in LastError().
class CCommSocket {
public:
    enum class Io { Done, Wait, Failed };

    CCommSocket() = default;
    ~CCommSocket();
    CCommSocket(const CCommSocket&) = delete;
    CCommSocket& operator=(const CCommSocket&) = delete;

    // A stream socket of the family (AF_INET, AF_INET6).
    bool Create(int family = AF_INET);
    // Connects to one address, on a new socket of its family; after Wait, FinishConnect()
    // once the socket is writable.
    Io StartConnect(const SocketAddress& address);
    Io FinishConnect();
    // Sends from `data` what the connection takes now, adding it to `sent`; Done once `sent`
    // reaches `length`.
    Io Send(const void* data, std::size_t length, std::size_t& sent);
    // Done with the bytes received in `got` (0: the peer closed the connection).
    Io Receive(void* data, std::size_t length, long& got);
    void Close();
    // Hands the connected descriptor over to a new owner (an SSH session); -1 when none.
    int Release();

    // Makes the connection TLS (a handshake as the client): Send and Receive encrypt from then
    // on. After Wait, ContinueTls(). A failed handshake leaves SOCKERR_TLS in LastError().
    Io StartTls(SSL_CTX* context, const std::string& host, const TlsSessionPtr& resume);
    Io ContinueTls();
    // The TLS layer, or null on a plain connection.
    const CTlsChannel* Tls() const { return m_tls.get(); }
    // Sends TLS's close_notify and awaits the peer's answer, so that the peer knows the data is
    // complete (call again after Wait); Done at once on a plain connection.
    Io EndTls();
    // Whether received bytes wait inside the TLS layer, where polling Fd() does not see them.
    bool HasBuffered() const { return m_tls && m_tls->Pending(); }

    // Adopts an already connected descriptor (an accepted data connection).
    void Attach(int fd);

    // Listens on `local`'s host with a port of the system's choice (backlog 5).
    bool Listen(const SocketAddress& local);
    // The address this socket is bound to.
    bool LocalAddress(SocketAddress& address);
    // Takes a connection from `allowedPeer` into `accepted`. A connection from any other
    // address is closed at once: only the server we talk to may send or take data.
    Io Accept(const SocketAddress& allowedPeer, std::unique_ptr<CCommSocket>& accepted);
    int Fd() const { return m_fd; }
    int LastError() const { return m_lastError; }
    // The poll events the last call that returned Wait waits for.
    short Wants() const { return m_wants; }
    // The address of the peer, once connected.
    const SocketAddress& Peer() const { return m_peer; }

private:
    Io Fail(int error);
    Io WaitFor(short events);
    // A TLS call's outcome as an Io; Closed counts as Done.
    Io FromTls(TlsStep step);

    int m_fd = -1;
    int m_lastError = 0;
    short m_wants = 0;
    SocketAddress m_peer;
    std::unique_ptr<CTlsChannel> m_tls;
    bool m_tlsShutDown = false; // EndTls: the close_notify has gone
};
