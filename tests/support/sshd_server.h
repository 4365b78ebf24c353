#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct SshdOptions {
    // Keyboard-interactive through PAM (one "Password:" prompt) in place of the plain password
    // method. Needs root.
    bool keyboardInteractive = false;
    // An ECDSA host key beside the ed25519 one: a server that can show either.
    bool ecdsaHostKey = false;
    // No SFTP subsystem: logins work, the SFTP channel is refused.
    bool withoutSftp = false;
};

// Debian's OpenSSH server in a child process, on 127.0.0.1 on a free port, with a
// configuration, host key and authorised keys of its own in a fresh temporary folder; nothing
// under /etc is read or changed. SFTP is served by internal-sftp.
//
// As root, the login is a throw-away system user made for this server (removed again by the
// destructor) with a password and the authorised client key; its home folder, Home(), lies in
// the temporary folder. Otherwise the login is the user running the tests, by key only, and
// Password() is empty: a test of password logins skips then.
//
// The constructor returns once the server has sent its version line; when it does not come
// up it throws std::runtime_error carrying the server's own output. Create and destroy it on
// the test's thread.
class CSshdServer {
public:
    explicit CSshdServer(const SshdOptions& options = {});
    ~CSshdServer();
    CSshdServer(const CSshdServer&) = delete;
    CSshdServer& operator=(const CSshdServer&) = delete;

    // Why this machine cannot run the server, or empty when it can.
    static std::string Unavailable();

    std::uint16_t Port() const { return m_port; }
    const std::string& User() const { return m_user; }
    const std::string& Password() const { return m_password; }
    // The login's home folder: an absolute path, where a session starts; the test's files go
    // here.
    const std::filesystem::path& Home() const { return m_home; }
    // The server's host public key line ("ssh-ed25519 AAAA... comment") and a second,
    // different ed25519 key line of the same kind, as a changed key would be.
    const std::string& HostKeyLine() const { return m_hostKeyLine; }
    const std::string& OtherHostKeyLine() const { return m_otherHostKeyLine; }
    // With SshdOptions::ecdsaHostKey, that key's line.
    const std::string& EcdsaHostKeyLine() const { return m_ecdsaHostKeyLine; }
    // A private key file (no passphrase) the server accepts, and one protected by
    // ClientKeyPassphrase(); both OpenSSH's own format.
    const std::filesystem::path& ClientKey() const { return m_clientKey; }
    const std::filesystem::path& ProtectedClientKey() const { return m_protectedKey; }
    static constexpr const char* ClientKeyPassphrase() { return "open sesame"; }
    // Makes the server accept one more public key ("ssh-rsa AAAA... comment") from now on.
    void AuthorizeKey(const std::string& publicKeyLine) const;
    // A temporary folder, not served, that the test may use for its own files.
    const std::filesystem::path& Scratch() const { return m_scratch; }

    // Put a file or folder into the login's tree, owned by the login; parents are made.
    void PutFile(std::string_view path, std::string_view bytes) const;
    void PutFolder(std::string_view path) const;
    // A symbolic link at `path` that points to `target` (kept as given).
    void PutLink(std::string_view path, std::string_view target) const;
    std::string ReadFile(std::string_view path) const;
    bool Exists(std::string_view path) const;
    // The absolute path of `path` relative to Home().
    std::filesystem::path PathOf(std::string_view path) const;

    // The server's output so far, for a failing test's message.
    std::string Log() const;

private:
    void Start(const SshdOptions& options);
    void Cleanup();
    void MakeUser();
    void Adopt(const std::filesystem::path& path) const;
    bool WaitUntilReady(std::string& why);

    std::filesystem::path m_scratch;
    std::filesystem::path m_home;
    std::filesystem::path m_output;
    std::filesystem::path m_clientKey;
    std::filesystem::path m_protectedKey;
    std::string m_user;
    std::string m_password;
    std::string m_hostKeyLine;
    std::string m_otherHostKeyLine;
    std::string m_ecdsaHostKeyLine;
    bool m_madeUser = false;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    std::uint16_t m_port = 0;
    pid_t m_pid = -1;
};

// Runs argv (argv[0] a full path) to its end with stdin from /dev/null; returns its exit
// status (-1 when it did not exit) and its output in `output` when given.
int RunProgram(const std::vector<std::string>& argv, std::string* output = nullptr);
