// Listings and transfers against real FTP servers from Debian's packages, on 127.0.0.1.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <sys/stat.h>

#include "tests/support/comms_session.h"
#include "tests/support/ftp_test_servers.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"
#include "tests/support/transfer_requests.h"

namespace {

const ServerKind kServers[] = {
    {"vsftpd", &CVsftpdServer::Unavailable,
     [] { return std::unique_ptr<CFtpTestServer>(new CVsftpdServer()); }},
    {"pyftpdlib", &CPyftpdlibServer::Unavailable,
     [] { return std::unique_ptr<CFtpTestServer>(new CPyftpdlibServer()); }},
};

std::string RandomBytes(std::size_t size) {
    std::mt19937_64 random(42);
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        const std::uint64_t value = random();
        std::memcpy(bytes.data() + i, &value, 8);
    }
    return bytes;
}

std::string ReadLocal(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TransfersRealServer : public ::testing::TestWithParam<ServerKind> {
protected:
    void SetUp() override {
        if (const std::string why = GetParam().unavailable(); !why.empty())
            GTEST_SKIP() << why;
        server = GetParam().start();
        session.SetServer("127.0.0.1", server->User(),
                          server->Password().empty() ? "me@example.org" : server->Password(),
                          server->Port());
    }

    // Posts a transfer and expects it to succeed; keeps the totals its reply brings.
    void Transfer(std::uint8_t kind, const TransferRecord& record, const std::string& remote,
                  const std::string& local) {
        session.PostTransfer(kind, 9, record, remote, local);
        CommMessage* reply = session.NextReply(std::chrono::seconds(120));
        ASSERT_NE(reply, nullptr);
        EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(0, 0))
            << reply->GetText(ItemServerReply) << session.LogWindow().Text() << server->Log();
        totals = reply->totals;
        CCommsSession::Done(reply);
    }

    TransferTotals totals;

    CTempDir dir;
    CCommsSession session;
    std::unique_ptr<CFtpTestServer> server;
};

TEST_P(TransfersRealServer, ListsFilesFoldersAndLinks) {
    server->PutFolder("/pub/docs");
    server->PutFile("/pub/readme.txt", "hello\n");
    server->PutFile("/pub/with space.txt", "x");
    std::filesystem::create_symlink("readme.txt", server->LocalPath("/pub/latest"));
    std::filesystem::create_directory_symlink("docs", server->LocalPath("/pub/documents"));

    CCommsSession::Listing listing = session.Refresh("/pub/");
    ASSERT_NE(listing.reply, nullptr);
    EXPECT_EQ(CCommsSession::Error(listing.reply), ErrorPair(0, 0)) << session.LogWindow().Text();
    CCommsSession::Done(listing.reply);
    std::map<std::string, ListingEntry> byName(listing.entries.begin(), listing.entries.end());
    ASSERT_TRUE(byName.count("docs")) << session.LogWindow().Text();
    EXPECT_EQ(byName["docs"].type, 'd');
    EXPECT_EQ(byName["readme.txt"].type, 'f');
    EXPECT_EQ(byName["readme.txt"].size, 6);
    EXPECT_EQ(byName["with space.txt"].type, 'f');
    // Links: a server that shows them as links gives their targets; one that follows them
    // shows what they point at.
    for (const char* link : {"latest", "documents"}) {
        ASSERT_TRUE(byName.count(link)) << link;
        EXPECT_NE(byName[link].type, 0);
    }
    if (byName["latest"].type == 'l') {
        EXPECT_NE(std::find(listing.targets.begin(), listing.targets.end(), "readme.txt"),
                  listing.targets.end());
    }
    EXPECT_FALSE(byName.count("."));
    EXPECT_FALSE(byName.count(".."));
}

TEST_P(TransfersRealServer, BinaryRetrieveOfAHundredMegabytes) {
    const std::string bytes = RandomBytes(100 * 1024 * 1024);
    server->PutFile("/pub/big.bin", bytes);
    const std::string local = dir.File("big.bin");
    // The display is told at screen rate, not at every one of the 400 reads: about 30 times a
    // second however long the transfer takes, the first and last figures besides.
    std::atomic<int> shown{0};
    session.Listener().OnProgress([&] { ++shown; });
    const auto start = std::chrono::steady_clock::now();
    Transfer(MsgRetrieve, RetrieveRecord('I', false, static_cast<std::int32_t>(bytes.size())),
             "/pub/big.bin", local);
    const auto took = std::chrono::steady_clock::now() - start;
    session.Listener().OnProgress({});
    EXPECT_LE(shown.load(), 3 + took / std::chrono::milliseconds(33));
    EXPECT_TRUE(ReadLocal(local) == bytes) << "the retrieved file differs";
    EXPECT_EQ(session.Status().GetProgress().done, bytes.size());
    EXPECT_EQ(totals.bytes, bytes.size()); // the reply says what the display last showed
    EXPECT_EQ(totals.seconds, session.Status().GetProgress().seconds);
}

// A retrieve into a disk that fills up says that the disk is full, not that the download
// folder may be wrong.
TEST_P(TransfersRealServer, ARetrieveOntoAFullDiskSaysTheDiskIsFull) {
    CSmallDisk disk;
    if (const std::string why = disk.Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    server->PutFile("/pub/big.bin", RandomBytes(200000));
    const std::string local = disk.File("big.bin");
    session.PostTransfer(MsgRetrieve, 9, RetrieveRecord('I', false, 200000), "/pub/big.bin", local);
    CommMessage* reply = session.NextReply(std::chrono::seconds(120));
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(ErrorLocal, 2026))
        << session.LogWindow().Text();
    EXPECT_EQ(reply->GetText(ItemServerReply), local + "\ncould not be written\nThe disk is full");
    CCommsSession::Done(reply);
    EXPECT_FALSE(std::filesystem::exists(local));
}

TEST_P(TransfersRealServer, AsciiLineEndsAndBinaryBesideThem) {
    // CR LF, a lone CR and lone LFs. vsftpd sends a file as it lies on its disk, pyftpdlib
    // turns its LFs into CR LF first: either way an ASCII retrieve stores LF line ends and
    // keeps the lone CR, while a binary retrieve of the same file is byte-identical.
    const std::string onServer = "one\r\ntwo\nlone\rcr\r\n\nlast";
    server->PutFile("/pub/notes.txt", onServer);
    Transfer(MsgRetrieve, RetrieveRecord('A'), "/pub/notes.txt", dir.File("notes.txt"));
    EXPECT_EQ(ReadLocal(dir.File("notes.txt")), "one\ntwo\nlone\rcr\n\nlast");
    EXPECT_NE(session.LogWindow().Text().find("TYPE A"), std::string::npos);
    Transfer(MsgRetrieve, RetrieveRecord('I'), "/pub/notes.txt", dir.File("notes.bin"));
    EXPECT_EQ(ReadLocal(dir.File("notes.bin")), onServer);

    // A send goes into the server's current folder, the one the last refresh changed to.
    const std::string folder = server->WritableFolder().remote + "/";
    CCommsSession::Listing listing = session.Refresh(folder);
    CCommsSession::Done(listing.reply);
    // ASCII goes out with CR LF. vsftpd stores what arrives; pyftpdlib stores its own LF.
    std::ofstream(dir.File("up.txt"), std::ios::binary) << "x\ny\r\n";
    Transfer(MsgSend, SendRecord('A'), "up.txt", dir.File("up.txt"));
    EXPECT_EQ(server->ReadFile(folder + "up.txt"),
              std::string(GetParam().name) == "vsftpd" ? "x\r\ny\r\n" : "x\ny\n");

    const std::string upload = RandomBytes(3 * 1024 * 1024 + 17);
    std::ofstream(dir.File("up.bin"), std::ios::binary) << upload;
    Transfer(MsgSend, SendRecord('I'), "up.bin", dir.File("up.bin"));
    EXPECT_TRUE(server->ReadFile(folder + "up.bin") == upload) << "the sent file differs";
    EXPECT_EQ(totals.bytes, upload.size());
}

INSTANTIATE_TEST_SUITE_P(Servers, TransfersRealServer, ::testing::ValuesIn(kServers),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
