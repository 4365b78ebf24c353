#pragma once

#include <arpa/inet.h>
#include <cstdint>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

// An Archie server as far as ARDP goes: a UDP socket on 127.0.0.1 that the test reads requests
// and acknowledgements from and sends reply datagrams with, packet by packet.

// A datagram as a server writes it: a 12-byte header (length, connection id, sequence, total,
// received-through, wait estimate, flags) and the text. `headerLength` other than 12 writes
// that length byte over the same fields, so a shorter header leaves fields out.
struct ArdpPacket {
    std::uint16_t id = 0;
    std::uint16_t sequence = 1;
    std::uint16_t total = 0;
    std::string text;
    std::uint8_t flags = 0;
    std::uint16_t wait = 0;
    int headerLength = 12;

    std::string Bytes() const {
        std::string header;
        auto put16 = [&header](std::uint16_t v) {
            header.push_back(static_cast<char>(v >> 8));
            header.push_back(static_cast<char>(v & 0xff));
        };
        header.push_back(static_cast<char>(headerLength));
        put16(id);
        put16(sequence);
        put16(total);
        put16(0);
        put16(wait);
        header.push_back(static_cast<char>(flags));
        if (headerLength <= 12)
            header.resize(static_cast<std::size_t>(headerLength));
        return header + text;
    }
};

// The fields of a datagram the client sent, as the protocol lays them out.
struct ClientDatagram {
    std::string bytes;
    std::uint16_t Field(std::size_t offset) const {
        return static_cast<std::uint16_t>((static_cast<std::uint8_t>(bytes.at(offset)) << 8) |
                                          static_cast<std::uint8_t>(bytes.at(offset + 1)));
    }
    std::uint16_t Id() const { return Field(1); }
    std::uint16_t Sequence() const { return Field(3); }
    std::uint16_t Total() const { return Field(5); }
    std::uint16_t ReceivedThrough() const { return Field(7); }
    std::string Payload() const { return bytes.substr(static_cast<std::uint8_t>(bytes.at(0))); }
};

class CFakeArdpServer {
public:
    // `address` is the loopback address to serve on (127.0.0.1, or another 127.x for a
    // stranger).
    explicit CFakeArdpServer(const char* address = "127.0.0.1") {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in self{};
        self.sin_family = AF_INET;
        ::inet_pton(AF_INET, address, &self.sin_addr);
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&self), sizeof self) != 0)
            throw std::runtime_error("cannot bind the fake ARDP server");
        socklen_t length = sizeof self;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&self), &length);
        m_port = ntohs(self.sin_port);
    }
    ~CFakeArdpServer() { ::close(m_fd); }
    CFakeArdpServer(const CFakeArdpServer&) = delete;
    CFakeArdpServer& operator=(const CFakeArdpServer&) = delete;

    std::uint16_t Port() const { return m_port; }
    std::string Server() const { return "127.0.0.1:" + std::to_string(m_port); }

    // The next datagram from a client, waiting at most `waitMs`; the client becomes the one
    // Send answers. Nothing when none came in time.
    std::optional<ClientDatagram> Receive(int waitMs = 5000) {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, waitMs) <= 0)
            return std::nullopt;
        char buffer[65536];
        socklen_t length = sizeof m_client;
        const ssize_t n = ::recvfrom(m_fd, buffer, sizeof buffer, 0,
                                     reinterpret_cast<sockaddr*>(&m_client), &length);
        if (n < 0)
            return std::nullopt;
        return ClientDatagram{std::string(buffer, static_cast<std::size_t>(n))};
    }

    void Send(const std::string& bytes) const { SendTo(m_client, bytes); }
    void SendTo(const sockaddr_in& to, const std::string& bytes) const {
        ::sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                 sizeof to);
    }
    const sockaddr_in& Client() const { return m_client; }

private:
    int m_fd = -1;
    std::uint16_t m_port = 0;
    sockaddr_in m_client{};
};
