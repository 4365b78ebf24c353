// Passive and active data connections against real FTP servers from Debian's packages, on
// 127.0.0.1 and on ::1.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "tests/support/comms_session.h"
#include "tests/support/ftp_test_servers.h"
#include "tests/support/temp_dir.h"
#include "tests/support/transfer_requests.h"

namespace {

// A file that cannot be opened reads as an empty string, so a missing download shows as a
// mismatch.
std::string ReadLocal(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Fills a buffer with repeatable bytes that pass through all 256 values, so altered line ends
// would show. The i / 509 term shifts the sequence by one every 509 bytes: byte 508 is 132, and
// byte 509 is 164 where i * 31 alone would give 163. A lost or swapped block therefore does not go
// unnoticed as it might in a short repeating pattern.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 31 + i / 509) & 0xFF);
    return bytes;
}

class DataModesRealServer : public ::testing::TestWithParam<LoopbackServerKind> {
protected:
    // Lists /pub and retrieves a file from it in each mode, on a server listening on `ipv6`'s
    // loopback address; `commands` names the data port command expected per mode.
    void ListAndRetrieve(bool ipv6, const char* passiveCommand, const char* activeCommand) {
        if (const std::string why = GetParam().unavailable(); !why.empty())
            GTEST_SKIP() << why;
        const struct {
            DataMode mode;
            const char* command;
        } cases[] = {
            {DataMode::Passive, passiveCommand},
            {DataMode::Active, activeCommand},
        };
        // 307,217 bytes: the odd 17 leave a last block that is only partly filled.
        const std::string content = Pattern(300 * 1024 + 17);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.command);
            // A new server and session per mode keep the log of one mode out of the checks for the
            // other.
            std::unique_ptr<CFtpTestServer> server = GetParam().start(ipv6);
            server->PutFile("/pub/data.bin", content);
            CTempDir dir;
            CCommsSession session;
            session.SetServer(server->Host(), server->User(),
                              server->Password().empty() ? "me@example.org" : server->Password(),
                              server->Port(), c.mode);

            CCommsSession::Listing listing = session.Refresh("/pub/");
            ASSERT_NE(listing.reply, nullptr);
            EXPECT_EQ(CCommsSession::Error(listing.reply), ErrorPair(0, 0))
                << session.LogWindow().Text() << server->Log();
            CCommsSession::Done(listing.reply);
            bool listed = false;
            // The name alone is not enough; the size read from the listing has to match too.
            for (const auto& [name, entry] : listing.entries)
                listed = listed || (name == "data.bin" && entry.size == 300 * 1024 + 17);
            EXPECT_TRUE(listed) << session.LogWindow().Text();

            session.PostTransfer(MsgRetrieve, 9, RetrieveRecord('I'), "/pub/data.bin",
                                 dir.File("data.bin"));
            CommMessage* reply = session.NextReply(std::chrono::seconds(60));
            ASSERT_NE(reply, nullptr);
            EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(0, 0))
                << session.LogWindow().Text() << server->Log();
            CCommsSession::Done(reply);
            // Compared inside EXPECT_TRUE so that a mismatch does not print both files in full.
            EXPECT_TRUE(ReadLocal(dir.File("data.bin")) == content);

            const std::string log = session.LogWindow().Text();
            // The line feed in front ties the match to the start of a log line. The command is
            // only a prefix, because the port in an active command varies.
            EXPECT_NE(log.find(std::string("\n") + c.command), std::string::npos) << log;
            if (c.mode == DataMode::Active) {
                EXPECT_EQ(log.find("\nEPSV"), std::string::npos) << log;
            }
        }
    }
};

TEST_P(DataModesRealServer, Ipv4Loopback) {
    // PORT sends the address as four numbers and the port as two, high byte first: port 50000
    // would end in 195,80.
    ListAndRetrieve(false, "EPSV", "PORT 127,0,0,1,");
}

TEST_P(DataModesRealServer, Ipv6Loopback) {
    if (!HasIpv6Loopback())
        GTEST_SKIP() << "this machine has no IPv6 loopback address (::1) to listen on";
    // PORT has room only for an IPv4 address, so active mode needs EPRT here, where 2 stands for
    // IPv6.
    ListAndRetrieve(true, "EPSV", "EPRT |2|::1|");
}

INSTANTIATE_TEST_SUITE_P(Servers, DataModesRealServer, ::testing::ValuesIn(PlainServerKinds()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
