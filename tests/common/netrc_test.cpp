/*
 * Checks how a login is looked up in netrc text, and when the file holding that text is read at
 * all. FindNetrcLogin works on a string, so its cases need no file, while ReadNetrcFile gives a
 * state along with the text.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include "common/netrc.h"
#include "tests/support/temp_dir.h"

namespace {

// What curl and lftp take from the same file.
TEST(Netrc, FindsTheLoginForAHost) {
    // One text serves all the cases, and its order matters. The blank line ends the macro, so the
    // evil entry belongs to the macro's body and nopass is an entry again. The default comes last,
    // after the named hosts.
    const std::string file = "# a comment line is not part of the format, but harmless here\n"
                             "machine ftp.example.org login alice password s3cret\n"
                             "machine FTP.Example.org login bob password other\n"
                             "machine multi.example.org\n"
                             "  login carol\n"
                             "  account ignored\n"
                             "  password \"with spaces \\\" and quote\"\n"
                             "macdef init\n"
                             "machine evil.example.org login x password y\n"
                             "\n"
                             "machine nopass.example.org login dave\n"
                             "default login anonymous password me@example.org\n";
    // An empty user takes any entry of the host. "mallory" gets nothing, not even the default,
    // because that one names the login anonymous.
    const struct {
        const char* note;
        const char* host;
        const char* user;
        bool found;
        const char* login;
        const char* password;
    } cases[] = {
        {"first entry for the host", "ftp.example.org", "", true, "alice", "s3cret"},
        {"host in any case", "FTP.EXAMPLE.ORG", "", true, "alice", "s3cret"},
        {"the named user's entry", "ftp.example.org", "bob", true, "bob", "other"},
        {"entry over several lines", "multi.example.org", "carol", true, "carol",
         "with spaces \" and quote"},
        {"a macro's body is no entry", "evil.example.org", "", true, "anonymous", "me@example.org"},
        {"an entry without a password", "nopass.example.org", "dave", false, "", ""},
        {"default for any other host", "elsewhere.org", "", true, "anonymous", "me@example.org"},
        {"no entry for that user", "ftp.example.org", "mallory", false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        const std::optional<NetrcLogin> login = FindNetrcLogin(file, c.host, c.user);
        // Fatal, so that a wrong result is not compared further; a case that expects no login ends
        // here.
        ASSERT_EQ(login.has_value(), c.found);
        if (login) {
            EXPECT_EQ(login->login, c.login);
            EXPECT_EQ(login->password, c.password);
        }
    }
    EXPECT_FALSE(FindNetrcLogin("", "ftp.example.org", ""));
    // The keyword with no host after it makes no entry, even for a host called "machine".
    EXPECT_FALSE(FindNetrcLogin("machine", "machine", ""));
    // A default entry without a login serves any user.
    const auto any = FindNetrcLogin("default password pw", "h", "someone");
    ASSERT_TRUE(any);
    EXPECT_EQ(any->password, "pw");
}

// A file others may read is not used; a missing one is no error.
TEST(Netrc, OnlyTheUsersPrivateFileIsRead) {
    CTempDir dir;
    const std::string path = dir.File("netrc");
    EXPECT_EQ(ReadNetrcFile(path).state, NetrcFile::State::Missing);
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // file is read.
    std::ofstream(path) << "machine h login u password p\n";
    ::chmod(path.c_str(), 0600);
    const NetrcFile file = ReadNetrcFile(path);
    EXPECT_EQ(file.state, NetrcFile::State::Read);
    EXPECT_EQ(file.text, "machine h login u password p\n");
    // Read permission for the group alone or for others alone is enough to refuse the file. A
    // failure prints the mode in decimal: 416 for 0640, 388 for 0604.
    for (const mode_t mode : {0640, 0604}) {
        ::chmod(path.c_str(), mode);
        const NetrcFile unsafe = ReadNetrcFile(path);
        EXPECT_EQ(unsafe.state, NetrcFile::State::Unsafe) << mode;
        // A caller that overlooks the state still gets no passwords.
        EXPECT_EQ(unsafe.text, "");
    }
    EXPECT_EQ(ReadNetrcFile(dir.Path().string()).state, NetrcFile::State::Missing); // a folder
}

} // namespace
