// Folder listings and names through the whole document against real servers: pyftpdlib lists
// with MLSD, vsftpd (which has no MLSD) with LIST, and the site maps should agree.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/comm_message.h"
#include "sitemap/ftp_directory_link.h"
#include "sitemap/ftp_file_base.h"
#include "tests/support/document_session.h"
#include "tests/support/ftp_test_servers.h"

namespace {

// The loopback addresses to test on: ::1 only where the machine has it.
std::vector<bool> Families() {
    if (HasIpv6Loopback())
        return {false, true};
    return {false};
}

std::string Unavailable() {
    for (const LoopbackServerKind& kind : PlainServerKinds())
        if (const std::string why = kind.unavailable(); !why.empty())
            return std::string(kind.name) + ": " + why;
    return {};
}

// Both servers list dates in UTC; a LIST date is read as local time, so the test runs in UTC.
class CUtcZone {
public:
    CUtcZone() {
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    ~CUtcZone() {
        if (m_old.empty())
            ::unsetenv("TZ");
        else
            ::setenv("TZ", m_old.c_str(), 1);
        ::tzset();
    }

private:
    std::string m_old;
};

// Connects a new document to `server`, starting in `root`.
std::unique_ptr<CDocumentSession> Connect(const CFtpTestServer& server, const std::string& root) {
    auto session = std::make_unique<CDocumentSession>();
    session->UseServerPort(server.Port());
    const std::string password = server.Password().empty() ? "me@example.org" : server.Password();
    session->host.newServerAnswers.push_back({server.Host(), server.User(), password, root});
    EXPECT_TRUE(session->doc->OnNewDocument());
    EXPECT_TRUE(session->PumpUntilIdle());
    EXPECT_NE(session->doc->GetServer(), nullptr) << session->host.MessageTexts();
    return session;
}

// A folder's entries as "kind size date target" by name.
std::map<std::string, std::string> Entries(CFTP_FolderBase& folder) {
    std::map<std::string, std::string> entries;
    std::string name;
    folder.ResetFolderIteration();
    while (CFTP_FolderBase* child = folder.GetNextFolder(name, false)) {
        const std::string target = child->GetType() == NODE_FOLDER_LINK
                                       ? static_cast<CFTP_DirectoryLink*>(child)->GetTarget()
                                       : std::string();
        entries[name] = (child->GetType() == NODE_FOLDER_LINK ? "link " : "folder ") + target;
    }
    folder.ResetFileIteration();
    while (CFTP_FileBase* file = folder.GetNextFile(name, false))
        entries[name] =
            "file " + std::to_string(file->GetSize()) + " " + std::to_string(file->GetDate());
    return entries;
}

std::string Text(const std::map<std::string, std::string>& entries) {
    std::ostringstream out;
    for (const auto& [name, entry] : entries)
        out << '[' << name << "] " << entry << '\n';
    return out.str();
}

void SetModified(const std::filesystem::path& path, std::time_t when) {
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

std::string ReadLocal(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

// One folder of real files on each server; the site maps hold the same entries, but for what
// LIST cannot say.
TEST(DocumentListing, MlsdAndListGiveTheSameSiteMap) {
    if (const std::string why = Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    const CUtcZone utc;
    // Ten days ago on a whole minute: LIST shows recent dates to the minute.
    const std::time_t when = (std::time(nullptr) - 10 * 86400) / 60 * 60;
    const std::string files[][2] = {
        {"plain.txt", "12345"},
        {"read me.txt", "0123456789"},
        {" lead.txt", "x"},
        {"two  blanks.txt", "xy"},
    };
    for (const bool ipv6 : Families()) {
        SCOPED_TRACE(ipv6 ? "::1" : "127.0.0.1");
        std::map<std::string, std::map<std::string, std::string>> maps; // by server
        for (const LoopbackServerKind& kind : PlainServerKinds()) {
            const std::unique_ptr<CFtpTestServer> server = kind.start(ipv6);
            for (const auto& [name, bytes] : files) {
                server->PutFile("/pub/set/" + name, bytes);
                SetModified(server->LocalPath("/pub/set/" + name), when);
            }
            // A sparse file past 32 bits: its size reaches the site map whole.
            server->PutFile("/pub/set/dvd.iso", "");
            std::filesystem::resize_file(server->LocalPath("/pub/set/dvd.iso"), 5ull << 30);
            SetModified(server->LocalPath("/pub/set/dvd.iso"), when);
            server->PutFolder("/pub/set/sub");
            std::filesystem::create_symlink("sub", server->LocalPath("/pub/set/link"));
            const std::unique_ptr<CDocumentSession> session = Connect(*server, "/pub/set");
            ASSERT_NE(session->doc->GetServer(), nullptr);
            CFTP_FolderBase* set = session->doc->GetServer()->FindFolderByPath("/pub/set/");
            ASSERT_NE(set, nullptr);
            EXPECT_TRUE(session->host.messages.empty()) << session->host.MessageTexts();
            maps[kind.name] = Entries(*set);
        }
        const std::string date = " " + std::to_string(when);
        // What both list alike.
        const std::map<std::string, std::string> same = {
            {"plain.txt", "file 5" + date},
            {"read me.txt", "file 10" + date},
            {"dvd.iso", "file 5368709120" + date},
            {"sub", "folder "},
        };
        // Where they differ by nature. LIST joins a name's words with single blanks, so
        // leading and doubled blanks are lost; pyftpdlib's MLSD follows a symbolic link and
        // shows what it points to, vsftpd's LIST shows the link.
        const struct {
            const char* server;
            std::map<std::string, std::string> entries;
        } differences[] = {
            {"pyftpdlib",
             {{" lead.txt", "file 1" + date},
              {"two  blanks.txt", "file 2" + date},
              {"link", "folder "}}},
            {"vsftpd",
             {{"lead.txt", "file 1" + date},
              {"two blanks.txt", "file 2" + date},
              {"link", "link /pub/set/sub/"}}},
        };
        for (const auto& d : differences) {
            std::map<std::string, std::string> expected = same;
            expected.insert(d.entries.begin(), d.entries.end());
            EXPECT_EQ(Text(maps[d.server]), Text(expected)) << d.server;
        }
    }
}

// The names of a folder's files and folders in the order the site map keeps them.
std::vector<std::string> Order(CFTP_FolderBase& folder) {
    std::vector<std::string> names;
    std::string name;
    folder.ResetFolderIteration();
    while (folder.GetNextFolder(name, false))
        names.push_back(name);
    folder.ResetFileIteration();
    while (folder.GetNextFile(name, false))
        names.push_back(name);
    return names;
}

// A window applies a long listing's batches a slice at a time, each call on a message taking
// what its time allows and the next going on from there: the site map is the same as when
// each batch is applied whole.
TEST(DocumentListing, BatchesAppliedInSlicesGiveTheSameSiteMap) {
    if (const std::string why = CVsftpdServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    CVsftpdServer server;
    for (int i = 0; i < 5000; ++i)
        server.PutFile("/pub/many/f" + std::to_string(i * 7919 % 5000) + ".dat",
                       std::string(static_cast<std::size_t>(i % 5), 'x'));
    server.PutFolder("/pub/many/sub");
    const std::unique_ptr<CDocumentSession> whole = Connect(server, "/pub/many");
    const std::unique_ptr<CDocumentSession> sliced = Connect(server, "/pub/many");
    ASSERT_TRUE(whole->doc->GetServer() && sliced->doc->GetServer());
    CFTP_FolderBase* folder = sliced->doc->GetServer()->FindFolderByPath("/pub/many/");
    ASSERT_NE(folder, nullptr);

    sliced->doc->RefreshFolder(folder, 0);
    int calls = 0, batches = 0;
    // A time already past: every call applies the fewest entries it can.
    sliced->doc->SetApplyDeadline(std::chrono::steady_clock::now());
    while (sliced->doc->GetRefreshFolder() != nullptr) {
        CommMessage* message = sliced->comms->NextReply(std::chrono::seconds(60));
        ASSERT_NE(message, nullptr);
        batches += message->kind == MsgListingEntry;
        do {
            sliced->doc->OnRequestComplete(message->kind, message);
            ++calls;
        } while (message->listingTaken < message->listing.size());
        message->Complete();
    }
    sliced->doc->SetApplyDeadline(std::nullopt);
    ASSERT_TRUE(sliced->PumpUntilIdle());
    EXPECT_GT(calls, 2 * batches); // the batches were cut up
    CFTP_FolderBase* reference = whole->doc->GetServer()->FindFolderByPath("/pub/many/");
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(Order(*folder).size(), 5001u);
    EXPECT_EQ(Order(*folder), Order(*reference));
    EXPECT_EQ(Text(Entries(*folder)), Text(Entries(*reference)));
}

// A name outside ASCII retrieved, renamed and deleted: the server's bytes go back unchanged.
TEST(DocumentListing, NamesOutsideAsciiRoundTrip) {
    const struct {
        const char* what;
        std::string name, renamed;
        bool latin1Server; // only a server that sends its bytes as they are
    } cases[] = {
        {"UTF-8", "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC.txt", "na\xC3\xAFve \xC3\x9F.txt", false},
        // An old server's Latin-1 bytes: not UTF-8, kept as they are. pyftpdlib speaks UTF-8
        // only and lists such a name with '?' in place of the byte.
        {"Latin-1", "caf\xE9.txt", "na\xEFve.txt", true},
    };
    if (const std::string why = Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    for (const bool ipv6 : Families())
        for (const LoopbackServerKind& kind : PlainServerKinds()) {
            for (const auto& c : cases) {
                if (c.latin1Server && std::string(kind.name) == "pyftpdlib")
                    continue;
                SCOPED_TRACE(std::string(kind.name) + (ipv6 ? " ::1 " : " 127.0.0.1 ") + c.what);
                const std::unique_ptr<CFtpTestServer> server = kind.start(ipv6);
                const FtpTestFolder& work = server->WritableFolder();
                server->PutFile(work.remote + "/" + c.name, "contents\n");
                const std::unique_ptr<CDocumentSession> session = Connect(*server, work.remote);
                ASSERT_NE(session->doc->GetServer(), nullptr);
                CnavloDoc& doc = *session->doc;
                CFTP_FolderBase* folder = doc.GetServer()->FindFolderByPath(work.remote + "/");
                ASSERT_NE(folder, nullptr);
                CFTP_FileBase* file = folder->FindFile(c.name);
                ASSERT_NE(file, nullptr) << Text(Entries(*folder));

                doc.RetrieveFileTo(file, session->Scratch(c.name));
                ASSERT_TRUE(session->PumpUntilIdle());
                EXPECT_EQ(ReadLocal(session->Scratch(c.name)), "contents\n");

                doc.RenameObject(file, c.renamed);
                ASSERT_TRUE(session->PumpUntilIdle());
                EXPECT_TRUE(std::filesystem::exists(work.local / c.renamed));
                EXPECT_FALSE(std::filesystem::exists(work.local / c.name));
                ASSERT_TRUE(folder->HasFile(c.renamed));

                // The site map's name after a refresh is the server's listing of the new name.
                doc.RefreshFolder(folder, folder->GetTreeItem());
                ASSERT_TRUE(session->PumpUntilIdle());
                ASSERT_TRUE(folder->HasFile(c.renamed)) << Text(Entries(*folder));

                doc.DeleteFile(folder->FindFile(c.renamed));
                ASSERT_TRUE(session->PumpUntilIdle());
                EXPECT_FALSE(std::filesystem::exists(work.local / c.renamed));
                EXPECT_FALSE(folder->HasFile(c.renamed));
                EXPECT_TRUE(session->host.messages.empty()) << session->host.MessageTexts();
            }
        }
}
