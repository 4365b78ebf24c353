/*
 * Makes the key and certificate files a TLS test server needs by running the openssl command in a
 * fresh temporary folder. The constructor does all the work: it creates either one self-signed
 * certificate or an authority plus a certificate signed by it, then reads the fingerprint back
 * from the finished certificate. The destructor deletes the folder.
 */
#include "tests/support/test_certificates.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Runs a command (of paths made here, nothing from outside) and returns its output.
std::string Run(const std::string& command) {
    // popen captures standard output only; joining standard error to it puts openssl's own message
    // into the exception text.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        throw std::runtime_error("cannot run: " + command);
    std::string output;
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe))
        output += buffer.data();
    // pclose waits for the command and returns its exit status, so the output is complete and a
    // failure is noticed here.
    if (::pclose(pipe) != 0)
        throw std::runtime_error("failed: " + command + "\n" + output);
    return output;
}

} // namespace

CTestCertificates::CTestCertificates(bool selfSigned) {
    std::string pattern = (fs::temp_directory_path() / "ostrello-tls-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_folder = pattern;
    m_authority = m_folder / "authority.pem";
    m_certificate = m_folder / "server.pem";
    m_key = m_folder / "server.key";
    const std::string folder = m_folder.string();
    const std::string names = "subjectAltName=IP:127.0.0.1,DNS:localhost";
    if (selfSigned) {
        Run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext " +
            names + " -keyout " + m_key.string() + " -out " + m_certificate.string());
    } else {
        const std::string authorityKey = folder + "/authority.key";
        Run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=Ostrello Test Authority'"
            " -keyout " +
            authorityKey + " -out " + m_authority.string());
        Run("openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout " + m_key.string() +
            " -out " + folder + "/server.csr");
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before openssl reads it. The names are given at signing because `openssl x509 -req`
        // takes its extensions from this file.
        std::ofstream(folder + "/server.ext") << names << "\n";
        Run("openssl x509 -req -days 2 -in " + folder + "/server.csr -CA " + m_authority.string() +
            " -CAkey " + authorityKey + " -CAcreateserial -extfile " + folder +
            "/server.ext -out " + m_certificate.string());
    }
    // "sha256 Fingerprint=AB:CD:...\n"
    const std::string line =
        Run("openssl x509 -noout -fingerprint -sha256 -in " + m_certificate.string());
    const std::size_t equals = line.find('=');
    // The length runs from after '=' to the last character that is no line end: for "x=AB\n", '='
    // is at 1 and 'B' at 3, so 2 characters are taken.
    m_fingerprint = line.substr(equals + 1, line.find_last_not_of("\r\n") - equals);
    // The servers read the files before they drop their privileges, or as this user.
    fs::permissions(m_folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
}

CTestCertificates::~CTestCertificates() {
    std::error_code ignored;
    fs::remove_all(m_folder, ignored);
}
