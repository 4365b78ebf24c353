#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <vector>

#include "net/host_lookup.h"
#include "net/tls_channel.h"

class CMessageQueue;

// A blocking stream socket of the comms thread. Every call, and every wait inside it, looks in
// the thread's message queue for a cancel: one found there ends the call at once with
// SOCKERR_INTR. Failures leave their socket error code in LastError().
class CCommSocket {
public:
    // `cancels`: the queue of the thread that makes the calls.
    CCommSocket(CMessageQueue* cancels, HostAddressResolver resolver);
    ~CCommSocket();
    CCommSocket(const CCommSocket&) = delete;
    CCommSocket& operator=(const CCommSocket&) = delete;

    // A stream socket of the family (AF_INET, AF_INET6).
    bool Create(int family = AF_INET);
    // Connects to a numeric address, or to a name looked up on a helper thread (a cancel
    // abandons the lookup). A name's addresses are tried in the resolver's order until one
    // takes the connection; the last one's failure is the call's.
    bool ConnectByName(const std::string& host, std::uint16_t port);
    // Connects to one address, on a new socket of its family.
    bool Connect(const SocketAddress& address);
    // Sends every byte.
    bool Send(const void* data, std::size_t length);
    // Bytes received (at most `length`), 0 when the peer closed the connection, -1 on failure.
    long Receive(void* data, std::size_t length);
    void Close();

    // Makes the connection TLS (a handshake as the client): Send and Receive encrypt from then
    // on. A failed handshake leaves SOCKERR_TLS in LastError().
    bool StartTls(SSL_CTX* context, const std::string& host, const TlsSessionPtr& resume);
    // The TLS layer, or null on a plain connection.
    const CTlsChannel* Tls() const { return m_tls.get(); }
    // Sends TLS's close_notify, so that the peer knows the data is complete; true on a plain
    // connection.
    bool EndTls();
    // What has arrived, without waiting: bytes, 0 when the peer closed, -1 on failure, and
    // kNothingYet when there is nothing to read.
    static constexpr long kNothingYet = -2;
    long ReceiveNow(void* data, std::size_t length);
    // Whether received bytes wait inside the TLS layer, where polling Fd() does not see them.
    bool HasBuffered() const { return m_tls && m_tls->Pending(); }

    // Adopts an already connected descriptor (an accepted data connection).
    void Attach(int fd);

    // Listens on `local`'s host with a port of the system's choice (backlog 5).
    bool Listen(const SocketAddress& local);
    // The address this socket is bound to.
    bool LocalAddress(SocketAddress& address);
    // Waits for a connection from `allowedPeer` and hands it over. A connection from any other
    // address is closed at once and the wait goes on: only the server we talk to may send or
    // take data. Null on failure or cancel (see LastError()).
    std::unique_ptr<CCommSocket> Accept(const SocketAddress& allowedPeer);
    int Fd() const { return m_fd; }
    int LastError() const { return m_lastError; }
    // The address of the peer, once connected.
    const SocketAddress& Peer() const { return m_peer; }

    // Bounds every wait of this socket (connecting, each read and write, a handshake, an
    // accept) to `milliseconds`; 0 (the default) waits without bound. A wait that ends
    // unanswered fails with SOCKERR_TIMEDOUT and sets TimedOut(). Accepted sockets inherit it.
    void SetTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
    bool TimedOut() const { return m_timedOut; }

    // Waits until `fd` is ready for `events` (poll flags), or fails on a cancel or a timeout.
    bool WaitFor(int fd, short events);

private:
    bool Fail(int error);
    // Takes a cancel queued for the thread; true (with SOCKERR_INTR) when there was one, or when
    // the thread has been told to end.
    bool Cancelled();
    // Runs a TLS call until it is done, waiting on the socket as it asks; false with the error
    // recorded when it failed or a cancel came.
    template <typename Call> TlsStep RunTls(Call call);
    bool Resolve(const std::string& host, std::vector<SocketAddress>& addresses);

    CMessageQueue* m_cancels;
    HostAddressResolver m_resolver;
    int m_fd = -1;
    int m_lastError = 0;
    SocketAddress m_peer;
    std::unique_ptr<CTlsChannel> m_tls;
    int m_timeoutMs = 0;
    bool m_timedOut = false;
};
