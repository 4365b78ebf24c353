#include "net/tls_channel.h"

#include <cstdio>
#include <cstdlib>
#include <openssl/err.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "net/socket_address.h"

namespace {

std::string NameText(const X509_NAME* name) {
    if (!name)
        return {};
    BIO* out = BIO_new(BIO_s_mem());
    if (!out)
        return {};
    X509_NAME_print_ex(out, name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    char* bytes = nullptr;
    const long length = BIO_get_mem_data(out, &bytes);
    std::string text(bytes, static_cast<std::size_t>(length > 0 ? length : 0));
    BIO_free(out);
    return text;
}

std::string Fingerprint(const X509* certificate) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!X509_digest(certificate, EVP_sha256(), digest, &length))
        return {};
    std::string text;
    char hex[4];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(hex, sizeof hex, i ? ":%02X" : "%02X", digest[i]);
        text += hex;
    }
    return text;
}

} // namespace

CTlsContext::CTlsContext() {
    m_context = SSL_CTX_new(TLS_client_method());
    if (!m_context)
        return;
    SSL_CTX_set_min_proto_version(m_context, TLS1_2_VERSION);
    // Many servers end a data connection without close_notify; the transfer's reply on the
    // control connection, not the TLS close, says whether the data is complete.
    SSL_CTX_set_options(m_context, SSL_OP_IGNORE_UNEXPECTED_EOF);
    SSL_CTX_set_mode(m_context, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_CTX_set_verify(m_context, SSL_VERIFY_NONE, nullptr);
    // The system's store; SSL_CERT_FILE, when set, takes the default file's place there, so
    // the default file is loaded as well to keep the system's authorities.
    SSL_CTX_set_default_verify_paths(m_context);
    if (std::getenv(X509_get_default_cert_file_env()))
        SSL_CTX_load_verify_locations(m_context, X509_get_default_cert_file(), nullptr);
    ERR_clear_error();
}

CTlsContext::~CTlsContext() {
    SSL_CTX_free(m_context);
}

CTlsChannel::CTlsChannel(SSL_CTX* context, int fd, const std::string& host,
                         const TlsSessionPtr& resume) {
    if (!context)
        return;
    m_ssl = SSL_new(context);
    if (!m_ssl)
        return;
    const bool numeric = SocketAddress::FromNumeric(host, 0).has_value();
    bool ok = SSL_set_fd(m_ssl, fd) == 1;
    if (numeric) {
        ok = ok && X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m_ssl), host.c_str()) == 1;
    } else {
        ok = ok && SSL_set1_host(m_ssl, host.c_str()) == 1 &&
             SSL_set_tlsext_host_name(m_ssl, host.c_str()) == 1;
    }
    if (ok && resume)
        ok = SSL_set_session(m_ssl, resume.get()) == 1;
    if (ok) {
        SSL_set_connect_state(m_ssl);
    } else {
        SSL_free(m_ssl);
        m_ssl = nullptr;
    }
    ERR_clear_error();
}

CTlsChannel::~CTlsChannel() {
    SSL_free(m_ssl);
}

TlsStep CTlsChannel::Outcome(int result) {
    const int error = SSL_get_error(m_ssl, result);
    ERR_clear_error();
    switch (error) {
    case SSL_ERROR_NONE:
        return TlsStep::Done;
    case SSL_ERROR_WANT_READ:
        return TlsStep::WantRead;
    case SSL_ERROR_WANT_WRITE:
        return TlsStep::WantWrite;
    case SSL_ERROR_ZERO_RETURN:
        return TlsStep::Closed;
    default:
        return TlsStep::Failed;
    }
}

TlsStep CTlsChannel::Handshake() {
    return Outcome(SSL_do_handshake(m_ssl));
}

TlsStep CTlsChannel::Read(void* data, std::size_t length, std::size_t& got) {
    // One SSL_read gives one record (16 KiB at most): records are read until the buffer is
    // full or none is complete, so that a large buffer is filled as a plain socket fills it.
    got = 0;
    if (m_endOfReads) {
        // A close or a failure met after some bytes came: the bytes went first.
        const TlsStep end = *m_endOfReads;
        m_endOfReads.reset();
        return end;
    }
    auto* bytes = static_cast<unsigned char*>(data);
    while (got < length) {
        std::size_t read = 0;
        const int result = SSL_read_ex(m_ssl, bytes + got, length - got, &read);
        if (result != 1) {
            const TlsStep step = Outcome(result);
            if (got == 0)
                return step;
            if (step == TlsStep::Closed || step == TlsStep::Failed)
                m_endOfReads = step;
            return TlsStep::Done;
        }
        got += read;
    }
    return TlsStep::Done;
}

TlsStep CTlsChannel::Write(const void* data, std::size_t length, std::size_t& written) {
    written = 0;
    const int result = SSL_write_ex(m_ssl, data, length, &written);
    return result == 1 ? TlsStep::Done : Outcome(result);
}

TlsStep CTlsChannel::Shutdown() {
    const int result = SSL_shutdown(m_ssl);
    // 0: our close_notify is out, the peer's not yet read, which is all a sender needs.
    return result >= 0 ? TlsStep::Done : Outcome(result);
}

TlsStep CTlsChannel::AwaitPeerClose() {
    const int result = SSL_shutdown(m_ssl);
    if (result == 1)
        return TlsStep::Done;
    const TlsStep step = Outcome(result);
    // A peer that closes without close_notify has still seen ours.
    return step == TlsStep::WantRead || step == TlsStep::WantWrite ? step : TlsStep::Done;
}

bool CTlsChannel::Pending() const {
    return m_endOfReads.has_value() || SSL_pending(m_ssl) > 0;
}

bool CTlsChannel::Resumed() const {
    return SSL_session_reused(m_ssl) == 1;
}

TlsSessionPtr CTlsChannel::Session() const {
    SSL_SESSION* session = SSL_get1_session(m_ssl);
    if (!session)
        return nullptr;
    return TlsSessionPtr(session, SSL_SESSION_free);
}

std::string CTlsChannel::Protocol() const {
    return SSL_get_version(m_ssl);
}

std::string CTlsChannel::Cipher() const {
    const char* name = SSL_get_cipher_name(m_ssl);
    return name ? name : "";
}

TlsCertificate CTlsChannel::Certificate() const {
    TlsCertificate certificate;
    X509* peer = SSL_get0_peer_certificate(m_ssl);
    if (!peer)
        return certificate;
    certificate.present = true;
    certificate.verifyResult = SSL_get_verify_result(m_ssl);
    certificate.trusted = certificate.verifyResult == X509_V_OK;
    certificate.fingerprint = Fingerprint(peer);
    certificate.subject = NameText(X509_get_subject_name(peer));
    certificate.issuer = NameText(X509_get_issuer_name(peer));
    return certificate;
}
