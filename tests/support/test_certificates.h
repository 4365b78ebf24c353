#pragma once

#include <filesystem>
#include <string>

// A certificate authority of its own and a server certificate it signed, made with the openssl
// command in a fresh temporary folder that goes away with the object. The server certificate
// names 127.0.0.1 and localhost. Nothing on this machine trusts the authority unless a test
// names Authority() in SSL_CERT_FILE. Throws std::runtime_error when openssl fails.
class CTestCertificates {
public:
    // `selfSigned`: the server certificate signs itself instead (no authority file).
    explicit CTestCertificates(bool selfSigned = false);
    ~CTestCertificates();
    CTestCertificates(const CTestCertificates&) = delete;
    CTestCertificates& operator=(const CTestCertificates&) = delete;

    const std::filesystem::path& Authority() const { return m_authority; }
    const std::filesystem::path& Certificate() const { return m_certificate; }
    const std::filesystem::path& Key() const { return m_key; }
    // The server certificate's SHA-256 fingerprint, "AB:CD:...".
    const std::string& Fingerprint() const { return m_fingerprint; }

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_authority;
    std::filesystem::path m_certificate;
    std::filesystem::path m_key;
    std::string m_fingerprint;
};
