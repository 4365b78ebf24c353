/*
 * Checks that an SFTP login ends as a connection error when the peer cannot serve SFTP. One test
 * points the login at a loopback listener that speaks no SSH, the other at a real sshd started
 * without SFTP, so the first fails in the handshake and the second only after authentication. Both
 * redirect the fixture's options to their own server and compare error class and message id.
 */
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "common/string_ids.h"
#include "tests/engine/sftp/sftp_fixture.h"

namespace {

// A listener on 127.0.0.1 that answers its one connection with `reply` and closes it, as a
// server of another protocol or a broken one would.
class CNotSshServer {
public:
    explicit CNotSshServer(std::string reply) {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = Loopback(0);
        // getsockname() reads this as the buffer's size, so it must be set before the call.
        socklen_t length = sizeof address;
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_fd, 1);
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        // By now the address is the one the kernel bound, with its port in network byte order.
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this, reply = std::move(reply)] {
            const int client = ::accept(m_fd, nullptr, nullptr);
            if (client < 0)
                return;
            // An empty reply closes the connection without a single byte sent.
            if (!reply.empty())
                ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
            ::shutdown(client, SHUT_RDWR);
            ::close(client);
        });
    }
    ~CNotSshServer() {
        ::shutdown(m_fd, SHUT_RDWR);
        // On Linux the shutdown wakes an accept() nobody connected to, so the join returns;
        // closing afterwards keeps the descriptor valid while the thread uses it.
        m_thread.join();
        ::close(m_fd);
    }
    std::uint16_t Port() const { return m_port; }

private:
    int m_fd = -1;
    std::uint16_t m_port = 0;
    std::thread m_thread;
};

} // namespace

// Peers that are no SSH server end the login as a failed handshake, a connection error.
TEST_F(SftpServerTest, HandshakeWithSomethingElse) {
    for (const std::string& reply :
         {std::string("220 an FTP server\r\n"), std::string(""), std::string("SSH-2.0-x\r\n")}) {
        SCOPED_TRACE(reply);
        CNotSshServer peer(reply);
        SftpLoginOptions options = Options();
        options.port = peer.Port();
        auto connection = Open(options);
        EXPECT_EQ(RunSftpLogin(*connection), SftpStatus::Failed);
        EXPECT_EQ(connection->Error().errorClass, SftpErrorClass::Connection);
        EXPECT_EQ(connection->Error().messageId, IDS_SFTP_HANDSHAKE_FAILED)
            << connection->Error().text;
    }
}

TEST_F(SftpServerTest, ServerWithoutSftp) {
    CSshdServer server({.withoutSftp = true});
    SftpLoginOptions options = Options(false);
    WriteBytes(m_sshFolder / "known_hosts", KnownHostsLine(server, server.HostKeyLine()));
    options.port = server.Port();
    options.user = server.User();
    options.keyFiles = {server.ClientKey().string()};
    auto connection = Open(options);
    EXPECT_EQ(RunSftpLogin(*connection), SftpStatus::Failed);
    EXPECT_EQ(connection->Error().errorClass, SftpErrorClass::Connection);
    EXPECT_EQ(connection->Error().messageId, IDS_SFTP_NO_SFTP) << connection->Error().text;
    // Proves that the key was accepted, so the failure belongs to the step after authentication.
    EXPECT_NE(Log().find("Authenticated as"), std::string::npos) << Log();
}
