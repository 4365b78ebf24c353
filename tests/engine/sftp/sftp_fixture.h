#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/sftp/sftp_blocking.h"
#include "engine/sftp/sftp_connection.h"
#include "engine/sftp/ssh_key_text.h"
#include "tests/support/loopback.h"
#include "tests/support/sshd_server.h"
#include "tests/support/temp_dir.h"

// A connected, non-blocking socket to 127.0.0.1:port.
inline int ConnectLoopback(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = Loopback(port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

inline std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// Bytes that show a shifted or repeated block: no two 4-byte runs repeat within a few MiB.
inline std::string PatternBytes(std::size_t size, unsigned seed = 1) {
    std::string bytes(size, '\0');
    std::uint32_t state = seed * 2654435761U + 1;
    for (auto& byte : bytes) {
        state = state * 1664525U + 1013904223U;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

// The known_hosts line OpenSSH would write for the test server's key.
inline std::string KnownHostsLine(const CSshdServer& server, const std::string& keyLine) {
    return "[127.0.0.1]:" + std::to_string(server.Port()) + " " + keyLine + "\n";
}

inline std::string KeyBlobOf(const std::string& keyLine) {
    std::istringstream fields(keyLine);
    std::string type, base64;
    fields >> type >> base64;
    return Base64Decode(base64).value_or("");
}

// One real sshd for a whole suite, a fresh user OpenSSH folder and program file per test, and
// the dialogue log of each session kept for the test to read.
class SftpServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (CSshdServer::Unavailable().empty())
            s_server = new CSshdServer;
    }
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override {
        if (auto why = CSshdServer::Unavailable(); !why.empty())
            GTEST_SKIP() << why;
        m_sshFolder = m_dir.Path() / "dot-ssh";
        std::filesystem::create_directory(m_sshFolder);
    }

    CSshdServer& Server() { return *s_server; }

    // Options for a key login with the server's client key, its host key already known.
    SftpLoginOptions Options(bool knownHost = true) {
        if (knownHost)
            WriteBytes(m_sshFolder / "known_hosts",
                       KnownHostsLine(Server(), Server().HostKeyLine()));
        SftpLoginOptions options;
        options.host = "127.0.0.1";
        options.port = Server().Port();
        options.user = Server().User();
        options.sshFolder = m_sshFolder.string();
        options.keyFiles = {Server().ClientKey().string()};
        options.useAgent = false;
        options.ownKnownHosts = (m_dir.Path() / "own" / "known_hosts").string();
        return options;
    }

    std::unique_ptr<CSftpConnection> Open(const SftpLoginOptions& options) {
        const int fd = ConnectLoopback(options.port);
        EXPECT_GE(fd, 0);
        return std::make_unique<CSftpConnection>(
            fd, options, [this](SftpLogKind, const std::string& line) { m_log.push_back(line); });
    }

    // A connection logged in with Options(); fails the test when the login fails.
    std::unique_ptr<CSftpConnection> LoggedIn() {
        auto connection = Open(Options());
        EXPECT_EQ(RunSftpLogin(*connection), SftpStatus::Done) << connection->Error().text << "\n"
                                                               << Log() << Server().Log();
        return connection;
    }

    std::string Log() const {
        std::string all;
        for (const auto& line : m_log)
            all += line + "\n";
        return all;
    }

    static CSshdServer* s_server;
    CTempDir m_dir;
    std::filesystem::path m_sshFolder;
    std::vector<std::string> m_log;
};
