#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include <openssl/ssl.h>

// What one call on a TLS connection came to: done, or the socket must first become readable or
// writable, or the peer ended the TLS session, or it failed.
enum class TlsStep { Done, WantRead, WantWrite, Closed, Failed };

// A TLS session shared between the control connection and the data connections it resumes.
using TlsSessionPtr = std::shared_ptr<SSL_SESSION>;

// The client context of one login: the trust store (the system's, and the file named by
// SSL_CERT_FILE when it is set), read when the context is made. Certificates are not checked
// during the handshake: the comms thread looks at the outcome afterwards and may ask the user.
class CTlsContext {
public:
    CTlsContext();
    ~CTlsContext();
    CTlsContext(const CTlsContext&) = delete;
    CTlsContext& operator=(const CTlsContext&) = delete;

    // Null when OpenSSL could not make one.
    SSL_CTX* Get() const { return m_context; }

private:
    SSL_CTX* m_context = nullptr;
};

// The server's certificate and what the trust store and the host name said of it.
struct TlsCertificate {
    bool present = false;
    bool trusted = false;
    long verifyResult = 0;   // an X509_V_ result
    std::string fingerprint; // SHA-256, "AB:CD:..."
    std::string subject;
    std::string issuer;
};

// One TLS connection over a connected non-blocking descriptor it does not own. Each call does
// what it can without waiting and says what it waits for; CCommSocket does the waiting.
class CTlsChannel {
public:
    // `host`: the name or address the certificate must be for. `resume`: a session to resume
    // (a data connection resumes its control connection's), or null.
    CTlsChannel(SSL_CTX* context, int fd, const std::string& host, const TlsSessionPtr& resume);
    ~CTlsChannel();
    CTlsChannel(const CTlsChannel&) = delete;
    CTlsChannel& operator=(const CTlsChannel&) = delete;

    bool Ok() const { return m_ssl != nullptr; }
    TlsStep Handshake();
    TlsStep Read(void* data, std::size_t length, std::size_t& got);
    TlsStep Write(const void* data, std::size_t length, std::size_t& written);
    // Sends the close_notify that tells the peer the data is complete.
    TlsStep Shutdown();
    // After Shutdown(): Done once the peer has answered with its own close_notify or closed
    // the connection. Whatever else it sent meanwhile (session tickets) is read on the way.
    TlsStep AwaitPeerClose();
    // Whether decrypted bytes wait to be read (the descriptor does not show them).
    bool Pending() const;
    bool Resumed() const;
    // The newest session, for a data connection to resume.
    TlsSessionPtr Session() const;
    // "TLSv1.3" and the cipher's name.
    std::string Protocol() const;
    std::string Cipher() const;
    TlsCertificate Certificate() const;

private:
    TlsStep Outcome(int result);

    SSL* m_ssl = nullptr;
    // How the last Read's records ended when bytes came before it, told by the next Read.
    std::optional<TlsStep> m_endOfReads;
};
