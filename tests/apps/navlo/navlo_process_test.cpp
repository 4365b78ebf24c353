// navlo as another program starts it: hidden, with a "-get" request, for a script.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

#include "platform/qt/keychain_credential_store.h"
#include "tests/support/ftp_test_servers.h"
#include "tests/support/sshd_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_certificates.h"

namespace {

// Runs navlo hidden and unattended, in a home of its own; returns its exit status. `environment`
// adds NAME=VALUE settings of its own.
int RunNavlo(const CTempDir& home, const std::string& arguments,
             const std::string& environment = {}) {
    const std::string command =
        "env HOME=" + home.Path().string() + " XDG_CONFIG_HOME=" + home.File("config") +
        " XDG_DATA_HOME=" + home.File("data") + " " + environment +
        " OSTRELLO_START_HIDDEN=1 OSTRELLO_UNATTENDED=1 QT_QPA_PLATFORM=offscreen " + NAVLO +
        std::string(" ") + arguments + " > " + home.File("out.txt") + " 2>&1";
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

std::string ReadLocal(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(NavloProcess, GetFetchesOneFileAndExits) {
    if (const std::string why = CPyftpdlibServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    CPyftpdlibServer server;
    server.PutFile("/pub/tool.bin", std::string(100000, 'x'));
    CTempDir home;
    const std::string base = "ftp://127.0.0.1:" + std::to_string(server.Port());

    EXPECT_EQ(RunNavlo(home, "-get " + base + "/pub/tool.bin as:" + home.File("tool.bin") +
                                 " size:100000"),
              0)
        << ReadLocal(home.File("out.txt"));
    EXPECT_EQ(ReadLocal(home.File("tool.bin")), std::string(100000, 'x'));
    // Every start lets the desktop know server files, with navlo as their program.
    const std::string entry = ReadLocal(home.File("data/applications/ostrello-navlo.desktop"));
    EXPECT_NE(entry.find(std::string("Exec=\"") + NAVLO + "\" %f"), std::string::npos) << entry;
    EXPECT_TRUE(std::filesystem::exists(home.File("data/mime/packages/ostrello-ftp-server.xml")));

    // A file the server does not have: a failure, and it must not look like success.
    EXPECT_NE(RunNavlo(home, "-get " + base + "/pub/missing.bin as:" + home.File("missing.bin")),
              0);
    EXPECT_FALSE(std::filesystem::exists(home.File("missing.bin")));
    // A request that names no file is rejected at once, and says so.
    EXPECT_NE(RunNavlo(home, "-get " + base + "/pub/"), 0);
    EXPECT_NE(ReadLocal(home.File("out.txt"))
                  .find("Cannot retrieve " + base + "/pub/: the address names a folder"),
              std::string::npos)
        << ReadLocal(home.File("out.txt"));
}

// Two scripts fetching to one target at once: the second gives up with a message and leaves
// the first one's partial file alone, and the first completes with every byte.
TEST(NavloProcess, TwoGetsToOneTargetDoNotDestroyEachOther) {
    if (const std::string why = CVsftpdServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    VsftpdOptions options;
    options.maxRate = 256 * 1024;
    CVsftpdServer server(options);
    std::string bytes(1024 * 1024, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 13 + i / 997);
    server.PutFile("/pub/tool.bin", bytes);
    CTempDir first, second, target;
    const std::string get = "-get ftp://127.0.0.1:" + std::to_string(server.Port()) +
                            "/pub/tool.bin as:" + target.File("tool.bin") + " size:1048576";
    std::future<int> firstRun =
        std::async(std::launch::async, [&] { return RunNavlo(first, get); });
    const std::string partial = target.File(".tool.bin.navlo-part");
    for (int i = 0; i < 1000 && !std::filesystem::exists(partial); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(std::filesystem::exists(partial));

    EXPECT_NE(RunNavlo(second, get), 0);
    EXPECT_NE(ReadLocal(second.File("out.txt")).find("is being retrieved by another transfer"),
              std::string::npos)
        << ReadLocal(second.File("out.txt"));
    EXPECT_EQ(firstRun.get(), 0) << ReadLocal(first.File("out.txt"));
    EXPECT_EQ(ReadLocal(target.File("tool.bin")), bytes);
    EXPECT_FALSE(std::filesystem::exists(partial));
}

// A script names the user, or not even that, and keeps the password off the command line: it
// comes from the credential store or from ~/.netrc. A .netrc others may read is not used.
TEST(NavloProcess, GetTakesThePasswordFromTheStoreOrNetrc) {
    if (const std::string why = CPyftpdlibServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    PyftpdlibOptions options;
    options.user = "scripter";
    options.password = "kept-off-the-command-line";
    CPyftpdlibServer server(options);
    server.PutFile("/pub/tool.bin", "the tool's bytes");
    const std::string url = "ftp://127.0.0.1:" + std::to_string(server.Port()) + "/pub/tool.bin";

    {
        int argc = 1;
        char name[] = "navlo_process_test";
        char* argv[] = {name, nullptr};
        QCoreApplication app(argc, argv); // the store answers through Qt's event loop
        CKeychainCredentialStore store;   // navlo's own service
        const std::string key = "ftp://scripter@127.0.0.1";
        const ICredentialStore::Outcome written = store.Write(key, options.password);
        if (written.status == ICredentialStore::Status::Unavailable)
            GTEST_SKIP() << "no credential store: " << written.error;
        ASSERT_TRUE(written.ok()) << written.error;
        CTempDir home;
        EXPECT_EQ(
            RunNavlo(home, "-get " + url + " as:" + home.File("stored.bin") + " user:scripter"), 0)
            << ReadLocal(home.File("out.txt"));
        EXPECT_EQ(ReadLocal(home.File("stored.bin")), "the tool's bytes");
        EXPECT_TRUE(store.Remove(key).ok());
    }

    for (const bool named : {true, false}) {
        SCOPED_TRACE(named);
        CTempDir home;
        const std::string netrc = home.File(".netrc");
        std::ofstream(netrc) << "machine 127.0.0.1 login scripter password " << options.password
                             << "\n";
        ::chmod(netrc.c_str(), 0600);
        const std::string get =
            "-get " + url + " as:" + home.File("netrc.bin") + (named ? " user:scripter" : "");
        EXPECT_EQ(RunNavlo(home, get), 0) << ReadLocal(home.File("out.txt"));
        EXPECT_EQ(ReadLocal(home.File("netrc.bin")), "the tool's bytes");
        std::filesystem::remove(home.File("netrc.bin"));

        ::chmod(netrc.c_str(), 0644);
        EXPECT_NE(RunNavlo(home, get), 0);
        EXPECT_FALSE(std::filesystem::exists(home.File("netrc.bin")));
        EXPECT_NE(ReadLocal(home.File("out.txt"))
                      .find("The logins in " + netrc + " are not used: the file must be yours"),
                  std::string::npos)
            << ReadLocal(home.File("out.txt"));
    }
}

// What a script gets: each argument as given, a usage text for a request it cannot read, and
// exit statuses that tell apart what failed, with the address in the message.
TEST(NavloProcess, ScriptsGetWholeArgumentsAndTellingExitStatuses) {
    if (const std::string why = CPyftpdlibServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    CPyftpdlibServer server;
    server.PutFile("/pub/my file.bin", "bytes with a blank in the name");
    CTempDir home;
    const std::string base = "ftp://127.0.0.1:" + std::to_string(server.Port());
    std::filesystem::create_directories(home.File("my dir"));
    const std::string local = home.File("my dir/out.bin");
    EXPECT_EQ(RunNavlo(home, "-get '" + base + "/pub/my%20file.bin' 'as:" + local + "'"), 0)
        << ReadLocal(home.File("out.txt"));
    EXPECT_EQ(ReadLocal(local), "bytes with a blank in the name");

    EXPECT_EQ(RunNavlo(home, "--help"), 2);
    EXPECT_NE(ReadLocal(home.File("out.txt")).find("Usage: navlo"), std::string::npos);
    EXPECT_EQ(RunNavlo(home, "-get"), 2);
    EXPECT_EQ(RunNavlo(home, "-get http://127.0.0.1/x"), 2);

    EXPECT_EQ(RunNavlo(home, "-get " + base + "/pub/missing.bin as:" + home.File("m.bin")), 1);
    EXPECT_NE(
        ReadLocal(home.File("out.txt")).find("Cannot retrieve " + base + "/pub/missing.bin: "),
        std::string::npos)
        << ReadLocal(home.File("out.txt"));
    server.Kill(); // nobody listens on the port any more
    EXPECT_EQ(RunNavlo(home, "-get " + base + "/pub/my%20file.bin as:" + home.File("c.bin")), 3)
        << ReadLocal(home.File("out.txt"));
    EXPECT_NE(ReadLocal(home.File("out.txt")).find("Cannot retrieve " + base), std::string::npos);
}

// A certificate nobody vouches for, with nobody to ask: exit status 4.
TEST(NavloProcess, ARefusedCertificateHasItsOwnExitStatus) {
    if (const std::string why = CPyftpdlibServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    CTestCertificates certificates(true);
    PyftpdlibOptions options;
    options.tls = {certificates.Certificate().string(), certificates.Key().string(), true};
    CPyftpdlibServer server(options);
    server.PutFile("/pub/a.bin", "a");
    CTempDir home;
    EXPECT_EQ(RunNavlo(home, "-get ftp://127.0.0.1:" + std::to_string(server.Port()) +
                                 "/pub/a.bin as:" + home.File("a.bin")),
              4)
        << ReadLocal(home.File("out.txt"));
}

// "-get sftp://" in a home whose ~/.ssh holds the server's client key: the exit statuses of
// FTP, and 4 for a host key nobody could be asked about.
TEST(NavloProcess, GetOverSftpHasTheSameExitStatuses) {
    if (const std::string why = CSshdServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    CSshdServer server;
    server.PutFile("get/file.bin", std::string(100000, 'q'));
    struct Case {
        const char* what;
        bool knownHost;
        std::string user, path;
        int status;
    };
    const Case cases[] = {
        {"fetched", true, server.User(), "get/file.bin", 0},
        {"no such file", true, server.User(), "get/missing.bin", 1},
        {"login refused", true, "nobody-at-all", "get/file.bin", 3},
        {"unknown host key", false, server.User(), "get/file.bin", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTempDir home;
        const std::filesystem::path ssh = home.Path() / ".ssh";
        std::filesystem::create_directories(ssh);
        std::filesystem::copy_file(server.ClientKey(), ssh / "id_ed25519");
        std::filesystem::permissions(ssh / "id_ed25519", std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::owner_write);
        if (c.knownHost)
            std::ofstream(ssh / "known_hosts")
                << "[127.0.0.1]:" << server.Port() << " " << server.HostKeyLine() << "\n";
        const std::string url = "sftp://" + c.user + "@127.0.0.1:" + std::to_string(server.Port()) +
                                server.PathOf(c.path).string();
        const std::string local = home.File("out.bin");
        EXPECT_EQ(RunNavlo(home, "-get " + url + " as:" + local, "SSH_AUTH_SOCK=/nonexistent"),
                  c.status)
            << ReadLocal(home.File("out.txt"));
        if (c.status == 0) {
            EXPECT_EQ(ReadLocal(local), std::string(100000, 'q'));
        }
        // The password is never written out.
        EXPECT_EQ(ReadLocal(home.File("out.txt")).find("password:"), std::string::npos);
    }
}

// With no display at all a script's run picks the offscreen platform itself, quietly.
TEST(NavloProcess, AScriptNeedsNoDisplay) {
    if (const std::string why = CPyftpdlibServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    CPyftpdlibServer server;
    server.PutFile("/pub/a.bin", "headless");
    CTempDir home;
    const std::string command =
        "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME=" + home.Path().string() +
        " XDG_CONFIG_HOME=" + home.File("config") + " XDG_DATA_HOME=" + home.File("data") +
        " OSTRELLO_START_HIDDEN=1 OSTRELLO_UNATTENDED=1 " + NAVLO +
        " -get ftp://127.0.0.1:" + std::to_string(server.Port()) +
        "/pub/a.bin as:" + home.File("a.bin") + " > " + home.File("out.txt") + " 2>&1";
    const int raw = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << ReadLocal(home.File("out.txt"));
    EXPECT_EQ(ReadLocal(home.File("a.bin")), "headless");
    EXPECT_EQ(ReadLocal(home.File("out.txt")), "");
}

// A hidden unattended fetch opens no window, so it needs no window system at all: a platform
// that does not exist stops no such run. The icon the desktop is given is drawn once and then
// read from the user's cache folder.
TEST(NavloProcess, AHiddenScriptedGetLoadsNoWindowSystem) {
    if (const std::string why = CPyftpdlibServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    CPyftpdlibServer server;
    server.PutFile("/pub/a.bin", "no window");
    CTempDir home;
    const std::string command =
        "env HOME=" + home.Path().string() + " XDG_CONFIG_HOME=" + home.File("config") +
        " XDG_DATA_HOME=" + home.File("data") + " XDG_CACHE_HOME=" + home.File("cache") +
        " QT_QPA_PLATFORM=no-such-platform OSTRELLO_START_HIDDEN=1 OSTRELLO_UNATTENDED=1 " + NAVLO +
        " -get ftp://127.0.0.1:" + std::to_string(server.Port()) +
        "/pub/a.bin as:" + home.File("a.bin") + " > " + home.File("out.txt") + " 2>&1";
    for (int run = 0; run < 2; ++run) {
        std::filesystem::remove(home.File("a.bin"));
        const int raw = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << ReadLocal(home.File("out.txt"));
        EXPECT_EQ(ReadLocal(home.File("a.bin")), "no window");
        EXPECT_EQ(ReadLocal(home.File("out.txt")), "");
    }
    std::vector<std::filesystem::path> cached;
    for (const auto& entry :
         std::filesystem::directory_iterator(home.File("cache/Maravex/Ostrello Ftp")))
        cached.push_back(entry.path());
    ASSERT_EQ(cached.size(), 1u);
    const std::string icon =
        ReadLocal(home.File("data/icons/hicolor/48x48/apps/ostrello-navlo.png"));
    EXPECT_EQ(icon.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(ReadLocal(cached.front().string()), icon);
}

std::size_t Occurrences(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// An address that is not ftp:// fails with a message on standard error, never in silence. With
// no credential store reachable, the start says so once to a user whose logins use the password
// kept there, and the request goes on regardless; others are not troubled with it.
TEST(NavloProcess, GetOfAnAddressThatIsNotFtpSaysSo) {
    const std::string noStore = "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus";
    const std::string storeMessage =
        "The password for logins could not be read from the desktop's credential store.";
    for (const int passwordType : {0, 1}) {
        CTempDir home;
        std::filesystem::create_directories(home.File("config/Maravex"));
        std::ofstream(home.File("config/Maravex/Ostrello Ftp.conf"))
            << "[Connection]\nPassword%20Type=" << passwordType << "\n";
        EXPECT_NE(RunNavlo(home, "-get http://127.0.0.1/pub/tool.bin size:10", noStore), 0);
        const std::string out = ReadLocal(home.File("out.txt"));
        EXPECT_EQ(Occurrences(out, "Cannot retrieve http://127.0.0.1/pub/tool.bin: it is not an "
                                   "ftp:// or sftp:// address of a file"),
                  1u)
            << out;
        EXPECT_EQ(Occurrences(out, storeMessage), passwordType == 1 ? 1u : 0u) << out;
    }
}

// The first start makes its default folders in the user's folders, never beside the program.
TEST(NavloProcess, FirstStartDefaultsLieInTheUsersFolders) {
    CTempDir home;
    EXPECT_NE(RunNavlo(home, "-get http://127.0.0.1/quit.now"), 0); // ends at once
    const std::string settings = ReadLocal(home.File("config/Maravex/Ostrello Ftp.conf"));
    const std::string downloads = home.File("Downloads/Ostrello FTP");
    const std::string servers = home.File("data/Ostrello FTP/Servers");
    EXPECT_NE(settings.find("Download%20Directory=" + downloads + "\n"), std::string::npos)
        << settings;
    EXPECT_NE(settings.find("Server%20Directory=" + servers + "\n"), std::string::npos) << settings;
    EXPECT_TRUE(std::filesystem::is_directory(downloads + "/Cache"));
    EXPECT_TRUE(std::filesystem::is_directory(servers));
}

} // namespace
