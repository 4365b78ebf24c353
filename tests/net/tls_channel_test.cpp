// A TLS connection over a socket pair, the server's side played here with OpenSSL: how the
// records that have arrived come out of Read.

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "net/tls_channel.h"

namespace {

// A server context with a self-signed certificate made in memory.
class CServerContext {
public:
    // The certificate names itself as issuer and is signed with its own key. Signing comes after
    // the other fields are set, because the signature covers them. It is valid from now on for
    // 3600 seconds.
    CServerContext() {
        EVP_PKEY* key = EVP_EC_gen("P-256");
        X509* certificate = X509_new();
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        X509_set_issuer_name(certificate, name);
        X509_sign(certificate, key, EVP_sha256());
        m_context = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(m_context, certificate);
        SSL_CTX_use_PrivateKey(m_context, key);
        // The context holds its own references to the certificate and the key, so the local ones
        // are released here.
        X509_free(certificate);
        EVP_PKEY_free(key);
    }
    ~CServerContext() { SSL_CTX_free(m_context); }
    SSL_CTX* Get() const { return m_context; }

private:
    SSL_CTX* m_context = nullptr;
};

// Bytes that differ from one position to the next, so a lost or repeated record shows.
std::string Pattern(std::size_t size, std::size_t from = 0) {
    // The values repeat every 251 bytes, which does not divide the record size: position 0 holds 0
    // and position 16384, the start of the second record, holds 232. A missing record therefore
    // shifts what follows visibly.
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((from + i) * 7 % 251);
    return bytes;
}

class TlsReads : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, m_fds), 0);
        // Both ends are played by one thread. A blocking read on either would wait for an answer
        // that the same thread has yet to send.
        for (int fd : m_fds)
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        m_server = SSL_new(m_serverContext.Get());
        SSL_set_fd(m_server, m_fds[1]);
        SSL_set_accept_state(m_server);
        client =
            std::make_unique<CTlsChannel>(m_clientContext.Get(), m_fds[0], "127.0.0.1", nullptr);
        ASSERT_TRUE(client->Ok());
        // The two sides take turns until both are through.
        bool clientDone = false, serverDone = false;
        // The limit of 20 turns makes a handshake that gets stuck fail the check below instead of
        // looping without end.
        for (int turn = 0; turn < 20 && !(clientDone && serverDone); ++turn) {
            if (!clientDone) {
                const TlsStep step = client->Handshake();
                ASSERT_NE(step, TlsStep::Failed);
                clientDone = step == TlsStep::Done;
            }
            if (!serverDone)
                serverDone = SSL_do_handshake(m_server) == 1;
        }
        ASSERT_TRUE(clientDone && serverDone);
    }
    void TearDown() override {
        // The channel has to go before the descriptors are closed and before m_clientContext is
        // destroyed. Left to the member order it would outlive the context, as it is declared
        // first. This also runs after a failed SetUp, where SSL_free accepts a null pointer.
        client.reset();
        SSL_free(m_server);
        ::close(m_fds[0]);
        ::close(m_fds[1]);
    }

    // The server sends `bytes` in records of 16 KiB at most.
    void Serve(const std::string& bytes) {
        // A TLS record carries at most 16384 bytes, so each write makes one record: 40 KiB become
        // records of 16, 16 and 8 KiB. Nobody reads meanwhile, so the whole amount has to fit in
        // the socket's buffer or a write fails.
        for (std::size_t at = 0; at < bytes.size(); at += 16384) {
            std::size_t written = 0;
            const std::size_t length = std::min<std::size_t>(16384, bytes.size() - at);
            ASSERT_EQ(SSL_write_ex(m_server, bytes.data() + at, length, &written), 1);
        }
    }
    // SSL_shutdown returns 0 when the close has been sent and the other side's has not yet come,
    // so only a negative result is an error.
    void ServerCloses() { ASSERT_GE(SSL_shutdown(m_server), 0); }

    std::unique_ptr<CTlsChannel> client;

private:
    int m_fds[2] = {-1, -1};
    CServerContext m_serverContext;
    CTlsContext m_clientContext;
    SSL* m_server = nullptr;
};

// The 96 KiB arrive as six records and the buffer has room to spare, so a Read that stopped after
// one record would return only 16 KiB. The second Read shows that nothing was left behind.
TEST_F(TlsReads, OneReadTakesEveryRecordThatHasCome) {
    const std::string sent = Pattern(96 * 1024);
    Serve(sent);
    std::vector<char> buffer(256 * 1024);
    std::size_t got = 0;
    ASSERT_EQ(client->Read(buffer.data(), buffer.size(), got), TlsStep::Done);
    EXPECT_EQ(std::string(buffer.data(), got), sent);
    EXPECT_EQ(client->Read(buffer.data(), buffer.size(), got), TlsStep::WantRead);
}

TEST_F(TlsReads, AFullBufferLeavesTheRestForTheNextRead) {
    const std::string sent = Pattern(40 * 1024);
    Serve(sent);
    // The buffer is smaller than one record. The first Read leaves 6 KiB of the opened record
    // inside the channel, where polling the descriptor would not show them, so Pending has to
    // report them.
    std::vector<char> buffer(10 * 1024);
    std::string received;
    std::size_t got = 0;
    ASSERT_EQ(client->Read(buffer.data(), buffer.size(), got), TlsStep::Done);
    EXPECT_EQ(got, buffer.size());
    EXPECT_TRUE(client->Pending());
    received.append(buffer.data(), got);
    while (received.size() < sent.size() &&
           client->Read(buffer.data(), buffer.size(), got) == TlsStep::Done)
        received.append(buffer.data(), got);
    EXPECT_EQ(received, sent);
}

TEST_F(TlsReads, TheCloseAfterTheLastBytesComesWithTheNextRead) {
    const std::string sent = Pattern(20 * 1024);
    Serve(sent);
    ServerCloses();
    std::vector<char> buffer(256 * 1024);
    std::size_t got = 0;
    // Two records and the close are waiting together. The bytes must come out with Done first,
    // since reporting Closed at once could make a caller drop the last 20 KiB.
    ASSERT_EQ(client->Read(buffer.data(), buffer.size(), got), TlsStep::Done);
    EXPECT_EQ(std::string(buffer.data(), got), sent);
    EXPECT_TRUE(client->Pending()); // the close waits to be read, unseen by the descriptor
    EXPECT_EQ(client->Read(buffer.data(), buffer.size(), got), TlsStep::Closed);
    EXPECT_EQ(got, 0u);
}

} // namespace
