// SFTP servers through the whole document: the same site map as an FTP server of the same
// tree gives, transfers compared byte for byte, host keys asked about and remembered, and the
// "-get" exit statuses.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/string_ids.h"
#include "sitemap/ftp_file_base.h"
#include "sitemap/server_file.h"
#include "sitemap/site_map_dump.h"
#include "sitemap/transfer_results.h"
#include "tests/support/document_session.h"
#include "tests/support/file_bytes.h"
#include "tests/support/ftp_test_servers.h"
#include "tests/support/sshd_server.h"

namespace {

// Reads in binary mode so no byte is translated before a comparison. A file that cannot be opened
// comes back as an empty string, the same as a file of zero bytes.
std::string ReadLocal(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// Builds test content that depends on the position of each byte. i * 7 alone would repeat every
// 256 bytes; adding i / 251 breaks that, so data shifted by one such block still differs. Byte 0
// is 0, byte 1 is 7, and byte 256 is (1792 + 1) & 0xFF = 1, not 0 again. A size of 0 gives an
// empty string.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// Node lines of a site map below `start`, as "relative path, kind, size".
std::set<std::string> NodesBelow(const CFTP_Server& server, const std::string& start) {
    // `start` must end in a slash, since it is cut off as a plain prefix. With it, the dump of a
    // linked folder becomes "to-folder/ D -": path, kind and size come from the tab-separated
    // fields 0, 1 and 4. Stripping the prefix lets two servers with different roots be compared,
    // and the set makes the listing order irrelevant.
    std::ostringstream dump;
    DumpSiteMap(server, dump);
    std::set<std::string> nodes;
    std::istringstream lines(dump.str());
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, '\t');)
            fields.push_back(field);
        // Lines with fewer than five fields are not nodes with a size and are passed over; so is
        // the start folder itself, whose relative path would be empty.
        if (fields.size() < 5 || !fields[0].starts_with(start) || fields[0] == start)
            continue;
        nodes.insert(fields[0].substr(start.size()) + " " + fields[1] + " " + fields[4]);
    }
    return nodes;
}

// One SSH server serves the whole suite, while m_dir belongs to a single test. Files put on the
// server therefore outlive a test, which is why the tests that create files use separate folders
// (site, xfer, get). Remembered host keys live in m_dir and do not carry over.
class DocumentSftp : public ::testing::Test {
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
        // s_server stays null when no server can be run, so this skip must come before any call to
        // Server().
        if (auto why = CSshdServer::Unavailable(); !why.empty())
            GTEST_SKIP() << why;
        std::filesystem::create_directories(m_dir.Path() / "dot-ssh");
    }

    CSshdServer& Server() { return *s_server; }
    // Writes the host's line under its bracketed address and port, the known_hosts form for a port
    // other than the default. The stream truncates, so calling it again leaves one line. The
    // folder has to exist already, which SetUp sees to.
    void KnowHost() {
        std::ofstream(m_dir.Path() / "dot-ssh" / "known_hosts")
            << "[127.0.0.1]:" << Server().Port() << " " << Server().HostKeyLine() << "\n";
    }
    // Sessions made in one test get the same paths, so a host key that one of them stores in
    // own/known_hosts is there for the next.
    std::unique_ptr<CDocumentSession> Session(bool canAsk = true) {
        CCommsSession::SftpFiles files;
        files.knownHosts = m_dir.File("own/known_hosts");
        files.sshFolder = (m_dir.Path() / "dot-ssh").string();
        files.keyFiles = {Server().ClientKey().string()};
        return std::make_unique<CDocumentSession>(files, canAsk);
    }
    // "sftp://user@127.0.0.1:port" and the absolute path of `relative` in the login's tree.
    std::string Url(const std::string& relative, const std::string& user = {}) {
        // The absolute path supplies the slash after the port. It is not percent-encoded, so pass
        // only names that can stand in a URL as they are.
        return "sftp://" + (user.empty() ? Server().User() : user) +
               "@127.0.0.1:" + std::to_string(Server().Port()) + Server().PathOf(relative).string();
    }
    // A document connected to `folder` (relative to the login's home).
    std::unique_ptr<CDocumentSession> Connected(const std::string& folder) {
        KnowHost();
        auto session = Session();
        // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot be used
        // in a function that returns a session.
        EXPECT_TRUE(session->doc->ConnectToUrl(Url(folder) + "/"));
        EXPECT_TRUE(session->PumpUntilIdle());
        EXPECT_NE(session->doc->GetServer(), nullptr) << session->host.MessageTexts();
        return session;
    }

    static CSshdServer* s_server;
    CTempDir m_dir;
};

CSshdServer* DocumentSftp::s_server = nullptr;

TEST_F(DocumentSftp, SiteMapMatchesTheFtpListingOfTheSameTree) {
    if (auto why = CVsftpdServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    struct Entry {
        std::string path, bytes;
    };
    // The names include spaces and bytes outside ASCII, so both protocols have to arrive at the
    // same text for the sets to match.
    const std::vector<Entry> files = {
        {"site/plain.txt", "12345"},
        {"site/with space.bin", Pattern(70000)},
        {"site/\xc3\xa9t\xc3\xa9 \xe2\x82\xac.txt", "ab"},
        {"site/sub folder/inner.txt", "inner"},
    };
    CVsftpdServer vsftpd;
    for (const Entry& file : files) {
        Server().PutFile(file.path, file.bytes);
        vsftpd.PutFile("/" + file.path, file.bytes);
    }
    // The links exist only in the SSH tree. Their nodes must be taken out of the SFTP set before
    // it is compared with the FTP one.
    Server().PutLink("site/to-folder", "sub folder");
    Server().PutLink("site/to-file", "plain.txt");

    auto sftp = Connected("site");
    CnavloDoc& doc = *sftp->doc;
    const std::string start = Server().PathOf("site").string() + "/";
    CFTP_FolderBase* folder = doc.GetServer()->FindFolderByPath(start);
    ASSERT_NE(folder, nullptr);
    doc.RefreshFolder(folder, folder->GetTreeItem());
    ASSERT_TRUE(sftp->PumpUntilIdle());
    // This lookup has to wait until the refresh above has been pumped to idle, as the subfolder is
    // found in the map which that listing fills.
    CFTP_FolderBase* sub = doc.GetServer()->FindFolderByPath(start + "sub folder/");
    ASSERT_NE(sub, nullptr) << sftp->host.MessageTexts();
    doc.RefreshFolder(sub, sub->GetTreeItem());
    ASSERT_TRUE(sftp->PumpUntilIdle());
    std::set<std::string> sftpNodes = NodesBelow(*doc.GetServer(), start);
    // Links: SFTP tells a link to a folder from a link to a file at once.
    EXPECT_EQ(sftpNodes.erase("to-folder/ D -"), 1u) << ::testing::PrintToString(sftpNodes);
    // Matched by prefix, so the size shown for a link to a file is left open. The loop must stop
    // right after erase, which invalidates the iterator.
    bool fileLink = false;
    for (auto it = sftpNodes.begin(); it != sftpNodes.end(); ++it)
        if (it->starts_with("to-file F")) {
            fileLink = true;
            sftpNodes.erase(it);
            break;
        }
    EXPECT_TRUE(fileLink) << ::testing::PrintToString(sftpNodes);

    CDocumentSession ftp;
    // The scripted answer below carries no port, so the session is told the test server's port
    // before connecting.
    ftp.UseServerPort(vsftpd.Port());
    ftp.host.newServerAnswers.push_back({"127.0.0.1", vsftpd.User(), "me@example.org", "/site/"});
    ASSERT_TRUE(ftp.doc->OnNewDocument());
    ASSERT_TRUE(ftp.PumpUntilIdle());
    ASSERT_NE(ftp.doc->GetServer(), nullptr) << ftp.host.MessageTexts();
    CFTP_FolderBase* ftpFolder = ftp.doc->GetServer()->FindFolderByPath("/site/");
    ASSERT_NE(ftpFolder, nullptr);
    ftp.doc->RefreshFolder(ftpFolder, ftpFolder->GetTreeItem());
    ASSERT_TRUE(ftp.PumpUntilIdle());
    CFTP_FolderBase* ftpSub = ftp.doc->GetServer()->FindFolderByPath("/site/sub folder/");
    ASSERT_NE(ftpSub, nullptr);
    ftp.doc->RefreshFolder(ftpSub, ftpSub->GetTreeItem());
    ASSERT_TRUE(ftp.PumpUntilIdle());
    EXPECT_EQ(sftpNodes, NodesBelow(*ftp.doc->GetServer(), "/site/"));
}

TEST_F(DocumentSftp, RetrievesAndSendsByteIdentical) {
    // An empty file, a single byte and 3 MiB (3145728 bytes), stored as f0.bin, f1.bin and
    // f3145728.bin.
    const std::size_t sizes[] = {0, 1, 3 << 20};
    for (const std::size_t size : sizes)
        Server().PutFile("xfer/f" + std::to_string(size) + ".bin", Pattern(size));
    auto session = Connected("xfer");
    CnavloDoc& doc = *session->doc;
    const std::string folder = Server().PathOf("xfer").string() + "/";
    CFTP_FolderBase* listed = doc.GetServer()->FindFolderByPath(folder);
    ASSERT_NE(listed, nullptr);
    doc.RefreshFolder(listed, listed->GetTreeItem());
    ASSERT_TRUE(session->PumpUntilIdle());
    for (const std::size_t size : sizes) {
        SCOPED_TRACE(size);
        const std::string bytes = Pattern(size);
        const std::string name = "f" + std::to_string(size) + ".bin";
        const std::string local = session->Scratch(name);
        // `posted` is checked before pumping; the contents are compared only once the session is
        // idle.
        ASSERT_TRUE(doc.RetrieveByPath(folder + name, local).posted);
        ASSERT_TRUE(session->PumpUntilIdle());
        EXPECT_EQ(ReadLocal(local), bytes) << session->host.MessageTexts();

        // The folder is looked up again on each pass instead of reusing `listed`, so the test does
        // not depend on that pointer outliving a transfer.
        CFTP_FolderBase* target = doc.GetServer()->FindFolderByPath(folder);
        ASSERT_NE(target, nullptr);
        // The "up-" prefix keeps the upload apart from the original on the server, so the bytes
        // read back can only come from the upload.
        const std::string sent = session->Scratch("up-" + name);
        // copy_file throws when the source is missing. For size 0 this tells a fetched empty file
        // from no file, which ReadLocal cannot.
        std::filesystem::copy_file(local, sent);
        doc.SendFilesTo(target, {sent}, false);
        ASSERT_TRUE(session->PumpUntilIdle());
        EXPECT_EQ(Server().ReadFile("xfer/up-" + name), bytes) << session->host.MessageTexts();
    }
}

TEST_F(DocumentSftp, UnknownHostKeyIsAskedOnceAndRemembered) {
    // KnowHost is not called here, so neither known_hosts file holds the key and the question must
    // come up.
    auto session = Session();
    session->host.messageAnswers.push_back(MSG_RESULT_OK);
    ASSERT_TRUE(session->doc->ConnectToUrl(Url("") + "/"));
    ASSERT_TRUE(session->PumpUntilIdle());
    ASSERT_NE(session->doc->GetServer(), nullptr) << session->host.MessageTexts();
    // ASSERT, because the next line indexes the first message.
    ASSERT_EQ(session->host.messages.size(), 1u);
    EXPECT_NE(session->host.messages[0].text.find("SHA256:"), std::string::npos);

    // A separate session with no scripted answers: it can get the key only from the
    // own/known_hosts file that both share.
    auto again = Session(false); // unattended now, and nothing to ask
    ASSERT_TRUE(again->doc->ConnectToUrl(Url("") + "/"));
    ASSERT_TRUE(again->PumpUntilIdle());
    EXPECT_NE(again->doc->GetServer(), nullptr) << again->host.MessageTexts();
}

TEST_F(DocumentSftp, AKeyFilesPassphraseIsAskedOnceAndKeptInTheStore) {
    // With the host already known, the passphrase is the only thing left to ask about.
    KnowHost();
    CCommsSession::SftpFiles files;
    files.knownHosts = m_dir.File("own/known_hosts");
    files.sshFolder = (m_dir.Path() / "dot-ssh").string();
    // The protected key is the only one offered, so the login cannot succeed through the
    // unprotected key that Session() uses.
    files.keyFiles = {Server().ProtectedClientKey().string()};
    {
        CDocumentSession session(files, true);
        session.host.secretAnswers.push_back(CSshdServer::ClientKeyPassphrase());
        ASSERT_TRUE(session.doc->ConnectToUrl(Url("") + "/"));
        ASSERT_TRUE(session.PumpUntilIdle());
        ASSERT_NE(session.doc->GetServer(), nullptr) << session.host.MessageTexts();
        ASSERT_EQ(session.host.secretQuestions.size(), 1u);
        EXPECT_NE(session.host.secretQuestions[0].find(Server().ProtectedClientKey().string()),
                  std::string::npos);
        std::string kept;
        // The stored entry is looked up by a key built from the key file's path, the same path the
        // question has to mention.
        ASSERT_TRUE(
            session.credentials
                .Read(KeyPassphraseCredentialKey(Server().ProtectedClientKey().string()), kept)
                .ok());
        EXPECT_EQ(kept, CSshdServer::ClientKeyPassphrase());
        // The next login takes the kept passphrase without a question.
        CDocumentSession again(files, true);
        // The new session starts from the first one's credentials and has no secretAnswers, so its
        // login rests on the kept passphrase.
        again.credentials = session.credentials;
        ASSERT_TRUE(again.doc->ConnectToUrl(Url("") + "/"));
        ASSERT_TRUE(again.PumpUntilIdle());
        EXPECT_NE(again.doc->GetServer(), nullptr) << again.host.MessageTexts();
        EXPECT_TRUE(again.host.secretQuestions.empty());
    }
}

TEST_F(DocumentSftp, GetExitStatuses) {
    Server().PutFile("get/there.bin", Pattern(5000));
    struct Case {
        const char* what;
        bool known;
        std::string file;
        std::string user;
        int status;
    };
    // Each later case changes one thing from the first: the file, the user, or whether the host is
    // known. A differing status can thus be put down to that change.
    const Case cases[] = {
        {"fetched", true, "get/there.bin", {}, kGetSucceeded},
        {"no such file", true, "get/missing.bin", {}, kGetTransferFailed},
        {"login refused", true, "get/there.bin", "nobody-here", kGetConnectionFailed},
        {"host key unknown, nobody to ask", false, "get/there.bin", {}, kGetCertificateRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what an earlier case wrote; removing a file that is not there is no error, so the
        // first pass works too. own/known_hosts is left alone, so the last case also relies on the
        // earlier ones not having recorded the key there.
        std::filesystem::remove(m_dir.Path() / "dot-ssh" / "known_hosts");
        if (c.known)
            KnowHost();
        auto session = Session(false);
        const std::string local = session->Scratch("fetched.bin");
        // The arguments are the URL to fetch and, after "as:", the local path to write it to.
        session->doc->ProcessGetArguments({Url(c.file, c.user), "as:" + local});
        ASSERT_TRUE(session->PumpUntilIdle());
        EXPECT_EQ(session->doc->GetExitStatus(), c.status) << session->host.MessageTexts();
        // Contents are compared only for the case that expects success.
        if (c.status == kGetSucceeded) {
            EXPECT_EQ(ReadLocal(local), Pattern(5000));
        }
    }
}

} // namespace
