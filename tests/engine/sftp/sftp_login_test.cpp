/*
 * Logs in to a real sshd and checks how each attempt ends: its status, the method it authenticated
 * by, the error's message id and the lines in the log. A test usually takes Options(), changes a
 * few fields, gets a connection from Open() and lets RunSftpLogin drive it, answering questions
 * through a callback where the test passes one. The fixture's server is shared by the suite, while
 * the OpenSSH folder, the program's known_hosts and m_log are new for each test. Tests that loop
 * over cases reuse those three, so they rewrite, remove or clear whatever the next case depends
 * on.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <tuple>

#include "common/string_ids.h"
#include "engine/sftp/known_hosts.h"
#include "tests/engine/sftp/sftp_fixture.h"

namespace fs = std::filesystem;

// The one definition of the fixture's static pointer; sftp_operations_test.cpp uses the same
// fixture without defining it and so needs this file linked in. It stays null when no sshd can be
// run, and SetUp then skips the test before its body calls Server().
CSshdServer* SftpServerTest::s_server = nullptr;

namespace {

// An ssh-agent of its own on a socket in `folder`, holding `key`; killed by its process id.
class CTestAgent {
public:
    // ssh-agent puts itself in the background and prints shell commands, so RunProgram returns
    // while the agent lives on, and its process id has to be read from that output. Throws if the
    // agent does not start, names no id or does not take the key.
    CTestAgent(const fs::path& folder, const fs::path& key) : m_socket(folder / "agent.sock") {
        std::string output;
        if (RunProgram({"/usr/bin/ssh-agent", "-s", "-a", m_socket.string()}, &output) != 0)
            throw std::runtime_error("ssh-agent: " + output);
        std::smatch match;
        // From "SSH_AGENT_PID=4711; export SSH_AGENT_PID;" the group captures 4711. The socket
        // needs no such search, because -a fixed its path.
        if (!std::regex_search(output, match, std::regex("SSH_AGENT_PID=([0-9]+)")))
            throw std::runtime_error("ssh-agent said no process id: " + output);
        m_pid = std::stoi(match[1]);
        // ssh-add finds its agent only through SSH_AUTH_SOCK. Setting it with env reaches that one
        // program and leaves the environment of the test process alone.
        if (RunProgram({"/usr/bin/env", "SSH_AUTH_SOCK=" + m_socket.string(), "/usr/bin/ssh-add",
                        "-q", key.string()},
                       &output) != 0)
            throw std::runtime_error("ssh-add: " + output);
    }
    // The check matters: kill() with -1, the value m_pid starts with, would signal every process
    // this user may signal.
    ~CTestAgent() {
        if (m_pid > 0)
            ::kill(m_pid, SIGTERM);
    }
    const fs::path& Socket() const { return m_socket; }

private:
    fs::path m_socket;
    pid_t m_pid = -1;
};

// Hashes the decoded key, the second field of the line, so the type and any trailing comment have
// no part in the result.
std::string FingerprintOf(const std::string& keyLine) {
    return Sha256Fingerprint(KeyBlobOf(keyLine));
}

} // namespace

// Each kind of key OpenSSH users keep in ~/.ssh, under its usual name. Debian 12's libssh2
// (1.10) signs with an RSA key only as "ssh-rsa" (SHA-1), which OpenSSH 8.8 and later refuse:
// such a key is passed over and the login goes on with the next key.
TEST_F(SftpServerTest, DefaultKeyFilesOfEachKind) {
    // The last field says whether the key itself must log in. When it is false, the login must
    // pass over the key and succeed with the server's client key.
    const std::vector<std::tuple<std::string, std::string, bool>> cases = {
        {"ecdsa", "id_ecdsa", true}, {"ed25519", "id_ed25519", true}, {"rsa", "id_rsa", false}};
    for (const auto& [type, name, accepted] : cases) {
        SCOPED_TRACE(name);
        const fs::path key = m_sshFolder / name;
        std::string output;
        // The empty -N makes a key without a passphrase, so no question comes up during the login.
        ASSERT_EQ(
            RunProgram({"/usr/bin/ssh-keygen", "-q", "-t", type, "-N", "", "-f", key.string()},
                       &output),
            0)
            << output;
        // The RSA key is authorised like the others, so its refusal comes from the signature and
        // not from an unknown key.
        Server().AuthorizeKey(ReadBytes(key.string() + ".pub"));
        SftpLoginOptions options = Options();
        // With no key files named, only the key lying in the OpenSSH folder can log in. The RSA
        // row keeps the client key to fall back on.
        if (accepted)
            options.keyFiles.clear();
        m_log.clear();
        auto connection = Open(options);
        ASSERT_EQ(RunSftpLogin(*connection), SftpStatus::Done) << connection->Error().text << "\n"
                                                               << Log() << Server().Log();
        const std::string tried = "the key file " + key.string();
        if (accepted) {
            EXPECT_EQ(connection->AuthenticatedBy(), tried);
        } else {
            // The successful login alone would not show that the RSA key was ever tried; this log
            // line does.
            EXPECT_NE(Log().find("Not accepted: " + tried), std::string::npos) << Log();
            EXPECT_EQ(connection->AuthenticatedBy(),
                      "the key file " + Server().ClientKey().string());
        }
        // Left in place, the key would be found again in the next row and could log in instead of
        // that row's own.
        fs::remove(key);
        fs::remove(key.string() + ".pub");
    }
}

// Each way of logging in, on its own: the key files and agents of the other rows are absent.
TEST_F(SftpServerTest, LoginMethods) {
    const bool havePassword = !Server().Password().empty();
    struct Case {
        const char* name;
        bool needsPassword;
        // Run just before the connection is opened. Besides changing the options it may put a key
        // file in place or start an agent.
        std::function<void(SftpLoginOptions&)> arrange;
        std::string method; // what the log says it authenticated by
    };
    // Lives outside the table because the agent that a row's arrange starts must still run while
    // the login asks it to sign.
    std::unique_ptr<CTestAgent> agent;
    const std::vector<Case> cases = {
        {"Password", true,
         [&](SftpLoginOptions& options) {
             options.keyFiles.clear();
             options.password = Server().Password();
         },
         "password"},
        {"DefaultKeyFile", false,
         [&](SftpLoginOptions& options) {
             // Clearing the list leaves the copy in the OpenSSH folder as the only key to be
             // found.
             options.keyFiles.clear();
             fs::copy_file(Server().ClientKey(), m_sshFolder / "id_ed25519",
                           fs::copy_options::overwrite_existing);
         },
         "the key file " + (m_sshFolder / "id_ed25519").string()},
        {"ExtraKeyFile", false, [](SftpLoginOptions&) {},
         "the key file " + Server().ClientKey().string()},
        {"Agent", false,
         [&](SftpLoginOptions& options) {
             // No key file is named, so the key can reach the login only through the agent's
             // socket.
             options.keyFiles.clear();
             agent = std::make_unique<CTestAgent>(m_dir.Path(), Server().ClientKey());
             options.useAgent = true;
             options.agentSocket = agent->Socket().string();
         },
         "the agent's key ostrello-test"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Prints a note instead of using GTEST_SKIP, which would return from the test and drop the
        // rows that follow.
        if (test.needsPassword && !havePassword) {
            std::cout << "[  SKIPPED ] " << test.name
                      << ": password logins need a user of their own, made only as root\n";
            continue;
        }
        // Takes away the copy made by the DefaultKeyFile row, which could otherwise log in for the
        // Agent row. Removing a file that is not there is no error.
        fs::remove(m_sshFolder / "id_ed25519");
        m_log.clear();
        SftpLoginOptions options = Options();
        test.arrange(options);
        auto connection = Open(options);
        ASSERT_EQ(RunSftpLogin(*connection), SftpStatus::Done) << connection->Error().text << "\n"
                                                               << Log() << Server().Log();
        EXPECT_EQ(connection->AuthenticatedBy(), test.method);
        EXPECT_NE(Log().find("Authenticated as " + Server().User() + " by " + test.method),
                  std::string::npos)
            << Log();
        // Checked for every row, not just the password one. Without the guard an empty password
        // would be found at position 0 of any log and fail the test.
        if (havePassword) {
            EXPECT_EQ(Log().find(Server().Password()), std::string::npos) << Log();
        }
        // Ends the agent before the next row; for rows that started none this does nothing.
        agent.reset();
    }
}

// The login must ask for the passphrase exactly once, naming the key file, and neither the right
// nor the wrong passphrase may appear in the log.
TEST_F(SftpServerTest, ProtectedKeyFileAsksForItsPassphrase) {
    SftpLoginOptions options = Options();
    // Replaces the unprotected client key, so the login can succeed only by unlocking this one.
    options.keyFiles = {Server().ProtectedClientKey().string()};
    std::vector<SftpQuestion> asked;
    auto connection = Open(options);
    ASSERT_EQ(RunSftpLogin(*connection,
                           [&](const SftpQuestion& question) {
                               asked.push_back(question);
                               return SftpAnswer{true, CSshdServer::ClientKeyPassphrase()};
                           }),
              SftpStatus::Done)
        << connection->Error().text << "\n"
        << Log();
    // Asserted, not just expected, since the next lines read asked[0].
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, SftpQuestionKind::Passphrase);
    EXPECT_EQ(asked[0].keyFile, Server().ProtectedClientKey().string());
    EXPECT_EQ(Log().find(CSshdServer::ClientKeyPassphrase()), std::string::npos) << Log();

    // A wrong passphrase, no answer, or nobody to ask: the key is passed over and the login
    // refused.
    {
        auto wrong = Open(options);
        EXPECT_EQ(RunSftpLogin(*wrong,
                               [](const SftpQuestion&) {
                                   return SftpAnswer{true, "not the passphrase"};
                               }),
                  SftpStatus::Failed);
        EXPECT_EQ(wrong->Error().messageId, IDS_SFTP_LOGIN_REFUSED) << wrong->Error().text;
        EXPECT_EQ(Log().find("not the passphrase"), std::string::npos) << Log();
    }
    // Neither run passes a callback, and both must end in the ordinary refusal: a key left locked
    // counts as one that did not log in, with no error of its own.
    for (bool canAsk : {true, false}) {
        SCOPED_TRACE(canAsk ? "answered no" : "nobody to ask");
        options.canAsk = canAsk;
        auto refused = Open(options);
        EXPECT_EQ(RunSftpLogin(*refused), SftpStatus::Failed);
        EXPECT_EQ(refused->Error().messageId, IDS_SFTP_LOGIN_REFUSED) << refused->Error().text;
    }
}

// A refused login names the methods the server offered, whatever was tried.
TEST_F(SftpServerTest, RefusedLoginNamesTheOfferedMethods) {
    const bool havePassword = !Server().Password().empty();
    SftpLoginOptions options = Options();
    options.keyFiles.clear();
    options.password = "not the password";
    auto connection = Open(options);
    ASSERT_EQ(RunSftpLogin(*connection), SftpStatus::Failed) << Log();
    const SftpError& error = connection->Error();
    EXPECT_EQ(error.errorClass, SftpErrorClass::Connection);
    EXPECT_EQ(error.messageId, IDS_SFTP_LOGIN_REFUSED);
    // No key was tried here, so "publickey" can only come from the server's own list of methods.
    EXPECT_NE(error.text.find("publickey"), std::string::npos) << error.text;
    if (havePassword) {
        EXPECT_NE(error.text.find("password"), std::string::npos) << error.text;
        EXPECT_NE(Log().find("Not accepted: password"), std::string::npos) << Log();
    }
    // The search is for the exact wrong password. The line "Not accepted: password" does not
    // contain it, so both checks can hold at once.
    EXPECT_EQ(Log().find("not the password"), std::string::npos) << Log();
}

TEST_F(SftpServerTest, KeyboardInteractiveWithOnePasswordPrompt) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "keyboard-interactive logins go through PAM with a user of their own, "
                        "made only as root";
    // A server of its own, since the suite's shared one was started without this option.
    CSshdServer server({.keyboardInteractive = true});
    // False keeps Options() from recording the shared server's key. The entry must carry this
    // server's port and key, and is written on the next line.
    SftpLoginOptions options = Options(false);
    WriteBytes(m_sshFolder / "known_hosts", KnownHostsLine(server, server.HostKeyLine()));
    options.port = server.Port();
    options.user = server.User();
    options.keyFiles.clear();
    // The prompt has to be answered from this field, as no callback is passed to RunSftpLogin.
    options.password = server.Password();
    auto connection = Open(options);
    ASSERT_EQ(RunSftpLogin(*connection), SftpStatus::Done) << connection->Error().text << "\n"
                                                           << Log() << server.Log();
    EXPECT_EQ(connection->AuthenticatedBy(), "keyboard-interactive");

    options.password = "wrong";
    auto refused = Open(options);
    EXPECT_EQ(RunSftpLogin(*refused), SftpStatus::Failed);
    EXPECT_EQ(refused->Error().messageId, IDS_SFTP_LOGIN_REFUSED);
    EXPECT_NE(refused->Error().text.find("keyboard-interactive"), std::string::npos);
}

// An unknown key is asked about with its fingerprint; accepted, it is saved in the program's
// file and known from then on, so the next connection asks nothing.
TEST_F(SftpServerTest, UnknownHostKeyAcceptedIsRemembered) {
    // False leaves the user's known_hosts unwritten, so the host key is unknown at first.
    const SftpLoginOptions options = Options(false);
    std::vector<SftpQuestion> asked;
    auto connection = Open(options);
    ASSERT_EQ(RunSftpLogin(*connection,
                           [&](const SftpQuestion& question) {
                               asked.push_back(question);
                               return SftpAnswer{true, ""};
                           }),
              SftpStatus::Done)
        << connection->Error().text << "\n"
        << Log();
    const std::string fingerprint = FingerprintOf(Server().HostKeyLine());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, SftpQuestionKind::AcceptHostKey);
    EXPECT_EQ(asked[0].fingerprint, fingerprint);
    EXPECT_NE(asked[0].text.find(fingerprint), std::string::npos) << asked[0].text;
    EXPECT_NE(asked[0].text.find("[127.0.0.1]:" + std::to_string(Server().Port())),
              std::string::npos)
        << asked[0].text;
    // Only the program's own file is looked in, so Known proves that the accepted key was saved
    // there.
    EXPECT_EQ(CheckHostKey({options.ownKnownHosts}, "127.0.0.1", Server().Port(),
                           KeyBlobOf(Server().HostKeyLine()))
                  .status,
              HostKeyStatus::Known);

    // The same options again: any question now fails the test, and the default answer is returned
    // only to let the login finish.
    auto again = Open(options);
    EXPECT_EQ(RunSftpLogin(*again,
                           [&](const SftpQuestion& question) {
                               ADD_FAILURE() << "asked again: " << question.text;
                               return SftpAnswer{};
                           }),
              SftpStatus::Done);
}

// Each row must end in a failed login with its own message, save nothing in the program's file and
// leave the connection not ready.
TEST_F(SftpServerTest, HostKeyRefusals) {
    const std::string fingerprint = FingerprintOf(Server().HostKeyLine());
    // Plays the key recorded earlier for this host, which the server no longer shows.
    const std::string oldFingerprint = FingerprintOf(Server().OtherHostKeyLine());
    struct Case {
        const char* name;
        std::string knownHosts; // the user's file
        bool canAsk;
        // True also in the rows where no question may come: if one did, it would be accepted, and
        // the login could go on to succeed and fail the test.
        bool answer;
        unsigned messageId;
        std::vector<std::string> inText;
    };
    // In the Revoked row the same key stands both as a plain entry for this host and as revoked
    // for all hosts; the revocation must win.
    const std::vector<Case> cases = {
        {"AnsweredNo", "", true, false, IDS_SFTP_HOST_KEY_REJECTED, {}},
        {"NobodyToAsk", "", false, true, IDS_SFTP_HOST_KEY_UNKNOWN_REFUSED, {fingerprint}},
        // A changed key is refused outright, asked or not, naming both fingerprints.
        {"Changed",
         KnownHostsLine(Server(), Server().OtherHostKeyLine()),
         true,
         true,
         IDS_SFTP_HOST_KEY_CHANGED,
         {fingerprint, oldFingerprint, "WARNING"}},
        {"Revoked",
         KnownHostsLine(Server(), Server().HostKeyLine()) + "@revoked * " + Server().HostKeyLine() +
             "\n",
         true,
         true,
         IDS_SFTP_HOST_KEY_REVOKED,
         {fingerprint}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        SftpLoginOptions options = Options(false);
        // Replaces the previous row's content; an empty string leaves an empty file, so the host
        // is unknown.
        WriteBytes(m_sshFolder / "known_hosts", test.knownHosts);
        options.canAsk = test.canAsk;
        bool asked = false;
        auto connection = Open(options);
        ASSERT_EQ(RunSftpLogin(*connection,
                               [&](const SftpQuestion&) {
                                   asked = true;
                                   return SftpAnswer{test.answer, ""};
                               }),
                  SftpStatus::Failed);
        const SftpError& error = connection->Error();
        EXPECT_EQ(error.errorClass, SftpErrorClass::Connection);
        EXPECT_EQ(error.messageId, test.messageId) << error.text;
        for (const auto& part : test.inText)
            EXPECT_NE(error.text.find(part), std::string::npos) << error.text;
        // Only the AnsweredNo row expects the rejected message, so a question must have come there
        // and in none of the other three.
        EXPECT_EQ(asked, test.messageId == IDS_SFTP_HOST_KEY_REJECTED);
        EXPECT_FALSE(fs::exists(options.ownKnownHosts));
        EXPECT_FALSE(connection->IsReady());
    }
}

// The user's file as OpenSSH keeps it on Debian: hashed names.
TEST_F(SftpServerTest, HashedKnownHostsEntry) {
    // Options() writes the entry with a readable address, and ssh-keygen -H then hashes it in
    // place.
    SftpLoginOptions options = Options();
    std::string output;
    ASSERT_EQ(RunProgram(
                  {"/usr/bin/ssh-keygen", "-q", "-H", "-f", (m_sshFolder / "known_hosts").string()},
                  &output),
              0)
        << output;
    // Makes sure the address is really gone from the file; otherwise a plain name match could pass
    // the test.
    ASSERT_EQ(ReadBytes(m_sshFolder / "known_hosts").find("127.0.0.1"), std::string::npos);
    // If the hashed entry were not matched, the login would then fail instead of asking.
    options.canAsk = false;
    auto connection = Open(options);
    EXPECT_EQ(RunSftpLogin(*connection), SftpStatus::Done) << connection->Error().text;
    EXPECT_NE(
        Log().find("Host key ssh-ed25519 " + FingerprintOf(Server().HostKeyLine()) + " is known"),
        std::string::npos)
        << Log();
}

// A server with two kinds of host key is asked for the kind on record, whichever it offers
// first; with nothing on record it shows its own first choice, which must then be asked about.
TEST_F(SftpServerTest, HostKeyOfTheKindOnRecord) {
    // One server serves both rows. Its first choice can match only one of them, so the other
    // passes only if the client asks for the recorded kind.
    CSshdServer server({.ecdsaHostKey = true});
    for (const std::string* line : {&server.HostKeyLine(), &server.EcdsaHostKeyLine()}) {
        SCOPED_TRACE(*line);
        SftpLoginOptions options = Options(false);
        WriteBytes(m_sshFolder / "known_hosts", KnownHostsLine(server, *line));
        options.port = server.Port();
        options.user = server.User();
        options.keyFiles = {server.ClientKey().string()};
        // A key of the other kind would be unknown, and with nobody to ask the login would fail.
        options.canAsk = false;
        m_log.clear();
        auto connection = Open(options);
        ASSERT_EQ(RunSftpLogin(*connection), SftpStatus::Done) << connection->Error().text << "\n"
                                                               << Log();
        EXPECT_EQ(connection->HostKey(), KeyBlobOf(*line));
        // The text up to the first space is the key's type, such as "ssh-ed25519".
        EXPECT_NE(Log().find("Host key " + line->substr(0, line->find(' ')) + " " +
                             FingerprintOf(*line) + " is known"),
                  std::string::npos)
            << Log();
    }
}
