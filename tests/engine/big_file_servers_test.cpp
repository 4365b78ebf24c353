// A file past 4 GiB, retrieved from a real vsftpd with the real comms thread: broken once the
// progress passes 3 GiB, then resumed from the kept restart offset to an identical file.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

#include <fcntl.h>

#include "common/string_ids.h"
#include "engine/partial_file.h"
#include "tests/support/comms_session.h"
#include "tests/support/ftp_test_servers.h"
#include "tests/support/temp_dir.h"
#include "tests/support/transfer_requests.h"

namespace {

constexpr std::int64_t kGiB = 1024ll * 1024 * 1024;
constexpr std::int64_t kFileSize = 5 * kGiB;
constexpr std::int64_t kBreakAfter = 3 * kGiB;

// Bytes free for an unprivileged writer where `path` lies.
std::int64_t FreeBytes(const std::filesystem::path& path) {
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0)
        return 0;
    return static_cast<std::int64_t>(info.f_bavail) * static_cast<std::int64_t>(info.f_frsize);
}

// A sparse file of kFileSize bytes with a few distinctive bytes around the 31-bit and 32-bit
// boundaries, where a narrow offset would go wrong, and near its end.
bool MakeSparseFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY);
    if (fd < 0)
        return false;
    bool ok = ::ftruncate(fd, kFileSize) == 0;
    const std::int64_t offsets[] = {0,
                                    kGiB + 7,
                                    (1ll << 31) - 3,
                                    kBreakAfter - 1,
                                    (1ll << 32) - 5,
                                    (1ll << 32) + 12345,
                                    kFileSize - 16};
    for (const std::int64_t offset : offsets) {
        const std::string mark = "mark@" + std::to_string(offset);
        const std::size_t length = std::min<std::size_t>(mark.size(), 16);
        ok = ok && ::pwrite(fd, mark.data(), length, offset) == static_cast<ssize_t>(length);
    }
    return ::close(fd) == 0 && ok;
}

// Compares two files a block at a time; the first differing offset, or -1 when they are the
// same (lengths included).
std::int64_t FirstDifference(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> fa(std::fopen(a.c_str(), "rb"), &std::fclose);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> fb(std::fopen(b.c_str(), "rb"), &std::fclose);
    if (!fa || !fb)
        return 0;
    std::vector<char> x(4 << 20), y(4 << 20);
    std::int64_t at = 0;
    for (;;) {
        const std::size_t gotA = std::fread(x.data(), 1, x.size(), fa.get());
        const std::size_t gotB = std::fread(y.data(), 1, y.size(), fb.get());
        const std::size_t common = std::min(gotA, gotB);
        for (std::size_t i = 0; i < common; ++i)
            if (x[i] != y[i])
                return at + static_cast<std::int64_t>(i);
        if (gotA != gotB)
            return at + static_cast<std::int64_t>(common);
        if (gotA == 0)
            return -1;
        at += static_cast<std::int64_t>(gotA);
    }
}

const ServerKind kServers[] = {
    {"vsftpd", &CVsftpdServer::Unavailable,
     [] { return std::unique_ptr<CFtpTestServer>(new CVsftpdServer()); }},
    {"pyftpdlib", &CPyftpdlibServer::Unavailable,
     [] { return std::unique_ptr<CFtpTestServer>(new CPyftpdlibServer()); }},
};

class BigFileListing : public ::testing::TestWithParam<ServerKind> {};

// vsftpd lists with LIST, pyftpdlib with MLSD: either way the size arrives whole.
TEST_P(BigFileListing, ListsTheExactSize) {
    if (const std::string why = GetParam().unavailable(); !why.empty())
        GTEST_SKIP() << why;
    std::unique_ptr<CFtpTestServer> server = GetParam().start();
    server->PutFile("/pub/big.bin", "");
    ASSERT_TRUE(MakeSparseFile(server->LocalPath("/pub/big.bin")));
    CCommsSession session;
    session.SetServer("127.0.0.1", server->User(),
                      server->Password().empty() ? "me@example.org" : server->Password(),
                      server->Port());
    CCommsSession::Listing listing = session.Refresh("/pub/");
    ASSERT_NE(listing.reply, nullptr);
    EXPECT_EQ(CCommsSession::Error(listing.reply), ErrorPair(0, 0)) << session.LogWindow().Text();
    CCommsSession::Done(listing.reply);
    ASSERT_EQ(listing.entries.size(), 2u) << session.LogWindow().Text(); // big.bin and upload
    std::int64_t size = -1;
    for (const auto& [name, entry] : listing.entries)
        size = name == "big.bin" ? entry.size : size;
    EXPECT_EQ(size, kFileSize) << session.LogWindow().Text();
}

INSTANTIATE_TEST_SUITE_P(Servers, BigFileListing, ::testing::ValuesIn(kServers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BigFileRealServer, RetrieveBrokenPast3GiBResumesToAnIdenticalFile) {
    if (const std::string why = CVsftpdServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    CTempDir dir;
    // The retrieved copy takes the whole size on disk; the server's file is sparse.
    if (const std::int64_t free = FreeBytes(dir.Path()); free < kFileSize + kGiB)
        GTEST_SKIP() << "needs " << (kFileSize + kGiB) / kGiB << " GiB free in " << dir.Path()
                     << ", has " << free / (1024 * 1024) << " MiB";
    CVsftpdServer server;
    server.PutFile("/pub/big.bin", "");
    ASSERT_TRUE(MakeSparseFile(server.LocalPath("/pub/big.bin")));

    CCommsSession session;
    session.SetServer("127.0.0.1", server.User(), "me@example.org", server.Port());
    // The comms thread tells of each block; the first past 3 GiB cancels the transfer, which
    // the engine sees before its next read.
    std::atomic<bool> cancelled{false};
    session.Listener().OnProgress([&] {
        const TransferProgress progress = session.Status().GetProgress();
        if (progress.total == static_cast<std::uint64_t>(kFileSize) &&
            progress.done > static_cast<std::uint64_t>(kBreakAfter) && !cancelled.exchange(true))
            session.Cancel();
    });

    const std::string local = dir.File("big.bin");
    session.PostTransfer(MsgRetrieve, 9, RetrieveRecord('I', false, kFileSize), "/pub/big.bin",
                         local);
    CommMessage* broken = session.NextReply(std::chrono::minutes(5));
    ASSERT_NE(broken, nullptr);
    ASSERT_TRUE(cancelled.load()) << session.LogWindow().Text();
    EXPECT_NE(CCommsSession::Error(broken), ErrorPair(0, 0));
    ASSERT_TRUE(broken->transfer);
    const TransferRecord kept = *broken->transfer;
    CCommsSession::Done(broken);
    // Whole kilobytes, past 3 GiB, short of the end: 64 bits all the way.
    EXPECT_GT(kept.restartOffset, kBreakAfter);
    EXPECT_LT(kept.restartOffset, kFileSize);
    EXPECT_EQ(kept.restartOffset % 1024, 0);
    EXPECT_FALSE(std::filesystem::exists(local)); // only the partial file so far
    EXPECT_GE(static_cast<std::int64_t>(std::filesystem::file_size(PartialFilePath(local))),
              kept.restartOffset);

    session.Listener().OnProgress({});
    session.PostTransfer(MsgRetrieve, 9, kept, "/pub/big.bin", local);
    CommMessage* resumed = session.NextReply(std::chrono::minutes(5));
    ASSERT_NE(resumed, nullptr);
    EXPECT_EQ(CCommsSession::Error(resumed), ErrorPair(0, 0))
        << resumed->GetText(ItemServerReply) << session.LogWindow().Text() << server.Log();
    EXPECT_EQ(resumed->totals.bytes, static_cast<std::uint64_t>(kFileSize));
    CCommsSession::Done(resumed);
    EXPECT_NE(session.LogWindow().Text().find("REST " + std::to_string(kept.restartOffset)),
              std::string::npos)
        << session.LogWindow().Text();

    EXPECT_EQ(static_cast<std::int64_t>(std::filesystem::file_size(local)), kFileSize);
    EXPECT_EQ(FirstDifference(server.LocalPath("/pub/big.bin"), local), -1);
}

} // namespace
