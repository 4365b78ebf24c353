#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <string>
#include <vector>

#include "engine/passive_reply.h"
#include "engine/port_command.h"
#include "engine/remote_path.h"
#include "engine/reply_assembler.h"
#include "net/socket_errors.h"

namespace {

// The lines are given without line ends; the expected text has CRLF after each of them.
struct ReplyCase {
    const char* name;
    std::vector<std::string> lines;
    int code;
    std::size_t linesTaken; // lines up to and including the final one
    std::string text;
};

class Replies : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(Replies, Assemble) {
    const ReplyCase& c = GetParam();
    CReplyAssembler reply;
    std::size_t taken = 0;
    // Stops at the line the assembler calls final, so later lines are never fed to it. In
    // TextLineGivesCodeZero "hello" already ends the reply, and taken stays at 1.
    for (const std::string& line : c.lines) {
        ++taken;
        if (reply.AddLine(line))
            break;
    }
    // Needed beside the count: if the lines simply ran out, taken could still equal linesTaken, as
    // with 3 of 3 in MultiLineWelcome.
    EXPECT_TRUE(reply.Done());
    EXPECT_EQ(taken, c.linesTaken);
    EXPECT_EQ(reply.Code(), c.code);
    EXPECT_EQ(reply.Text(), c.text);
}

// The lambda turns the name field into the test name, so names must be unique and free of spaces
// and punctuation. In the expected texts "214 not the end" loses its number although it does not
// end a 211 reply, while a bare "220" is kept as text.
INSTANTIATE_TEST_SUITE_P(
    Cases, Replies,
    ::testing::Values(
        ReplyCase{"SingleLine", {"230 Login successful."}, 230, 1, "Login successful.\r\n"},
        // vsftpd's welcome with a banner file: 220- lines, then "220 ".
        ReplyCase{"MultiLineWelcome",
                  {"220-Welcome", "220-to the archive", "220 Ready"},
                  220,
                  3,
                  "Welcome\r\nto the archive\r\nReady\r\n"},
        // Continuation lines in the RFC 959 style carry no code, or another number.
        ReplyCase{"ContinuationWithoutCode",
                  {"211-Features:", " MDTM", "214 not the end", "211 End"},
                  211,
                  4,
                  "Features:\r\n MDTM\r\nnot the end\r\nEnd\r\n"},
        ReplyCase{"BareCodeDoesNotEnd", {"220", "220 ok"}, 220, 2, "220\r\nok\r\n"},
        ReplyCase{"SameCodeWithHyphenContinues",
                  {"550-No", "550-still", "550 done"},
                  550,
                  3,
                  "No\r\nstill\r\ndone\r\n"},
        // A first line with no number gives code 0, and ends the reply at once.
        ReplyCase{"TextLineGivesCodeZero", {"hello", "0000 x"}, 0, 1, "hello\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A plain TEST can share the name Replies because the parameterized cases run as Cases/Replies.
TEST(Replies, TextIsBounded) {
    CReplyAssembler reply;
    const std::string line = "220-" + std::string(1000, 'x');
    // Offers about a million characters. The text may stop growing, but the final line after the
    // loop must still be taken and the code kept.
    for (int i = 0; i < 1000; ++i)
        reply.AddLine(line);
    reply.AddLine("220 end");
    EXPECT_LE(reply.Text().size(), CReplyAssembler::kMaxText);
    EXPECT_EQ(reply.Code(), 220);
}

// Leading blanks and a sign are accepted, reading stops at the first character that is no digit,
// and no number gives 0. A number too large for int is held at 2147483647.
TEST(Replies, LeadingNumberReadsLikeTheCLibrary) {
    const struct {
        const char* line;
        int number;
    } cases[] = {{"226 ok", 226}, {"  42x", 42}, {"-5", -5},
                 {"abc", 0},      {"", 0},       {"99999999999999 big", 2147483647}};
    for (const auto& c : cases)
        EXPECT_EQ(LeadingNumber(c.line), c.number) << c.line;
}

// The split is at the last slash. A file in the root keeps "/" as its folder, and a trailing slash
// leaves the name empty. hasFolder is false when the path has no slash at all.
TEST(RemotePaths, Split) {
    const struct {
        const char* path;
        bool hasFolder;
        const char* folder;
        const char* name;
    } cases[] = {
        {"/readme.txt", true, "/", "readme.txt"},
        {"readme.txt", false, "", "readme.txt"},
        {"/pub/old", true, "/pub", "old"},
        {"/pub/a.txt", true, "/pub", "a.txt"},
        {"/pub/", true, "/pub", ""},
        {"a/b", true, "a", "b"},
    };
    for (const auto& c : cases) {
        const RemotePathParts parts = SplitRemotePath(c.path);
        EXPECT_EQ(parts.hasFolder, c.hasFolder) << c.path;
        EXPECT_EQ(parts.folder, c.folder) << c.path;
        EXPECT_EQ(parts.name, c.name) << c.path;
    }
    EXPECT_EQ(WithoutTrailingSlash("/pub/old/"), "/pub/old");
    // Just one slash is removed, not the whole run.
    EXPECT_EQ(WithoutTrailingSlash("/pub//"), "/pub/");
    EXPECT_EQ(WithoutTrailingSlash("x"), "x");
}

TEST(PortCommand, AddressAndPortBytes) {
    in_addr address{};
    ::inet_pton(AF_INET, "192.168.1.5", &address);
    // The port goes out as high byte, low byte: 1025 is 4 * 256 + 1, hence 4,1.
    EXPECT_EQ(PortCommand(address, 1025), "PORT 192,168,1,5,4,1");
    ::inet_pton(AF_INET, "127.0.0.1", &address);
    EXPECT_EQ(PortCommand(address, 65535), "PORT 127,0,0,1,255,255");
}

TEST(PortCommand, EprtForEitherFamily) {
    // The family number is 2 for IPv6 and 1 for IPv4, and the port is written in decimal, not
    // split into bytes. The dereference relies on the literals being numeric addresses.
    EXPECT_EQ(EprtCommand(*SocketAddress::FromNumeric("2001:db8::1", 1025)),
              "EPRT |2|2001:db8::1|1025|");
    EXPECT_EQ(EprtCommand(*SocketAddress::FromNumeric("192.0.2.7", 65535)),
              "EPRT |1|192.0.2.7|65535|");
}

// The delimiter may be another character, such as "!", but not a digit, or "(1116441)" would read
// as port 644. A bracket that does not fit, like "(x)", is passed over and the search goes on.
TEST(PassiveReply, EpsvPort) {
    const struct {
        const char* text;
        int port; // -1: none
    } cases[] = {
        {"Entering Extended Passive Mode (|||6446|)\r\n", 6446},
        {"ok (!!!1!)", 1},
        {"(|||65535|)", 65535},
        {"(|||65536|)", -1},
        {"(|||0|)", -1},
        {"(||6446|)", -1},
        {"(|||6446)", -1},
        {"(|||6446|", -1},
        {"(1116441)", -1},
        {"Entering Extended Passive Mode", -1},
        {"note (x) then (|||21|)", 21},
        {"(|||123456789|)", -1},
        {"", -1},
    };
    for (const auto& c : cases) {
        const std::optional<std::uint16_t> port = ParseEpsvReply(c.text);
        // The port widens to int here, so 65535 cannot be mistaken for -1.
        EXPECT_EQ(port ? *port : -1, c.port) << c.text;
    }
}

// The six numbers are found with or without parentheses. In "Mode 2 (1,2,3,4,5,6)" the lone 2 is
// skipped, and the port is 5 * 256 + 6 = 1286. A byte above 255 or a port of 0 gives no reply.
TEST(PassiveReply, PasvAddressAndPort) {
    const struct {
        const char* text;
        const char* host; // nullptr: no reply
        int port;
    } cases[] = {
        {"Entering Passive Mode (192,0,2,7,4,1).\r\n", "192.0.2.7", 1025},
        {"Passive 10,9,8,7,255,255", "10.9.8.7", 65535},
        {"=127,0,0,1,0,21", "127.0.0.1", 21},
        {"Entering Passive Mode (256,0,0,1,4,1)", nullptr, 0},
        {"Entering Passive Mode (1,2,3,4,5)", nullptr, 0},
        {"Entering Passive Mode (1,2,3,4,0,0)", nullptr, 0},
        {"Mode 2 (1,2,3,4,5,6)", "1.2.3.4", 1286},
        {"Passive (a,b,c,d,e,f)", nullptr, 0},
        {"", nullptr, 0},
    };
    for (const auto& c : cases) {
        const std::optional<PasvReply> reply = ParsePasvReply(c.text);
        // Fatal on a mismatch, so past this point a missing reply is one the row expected.
        ASSERT_EQ(reply.has_value(), c.host != nullptr) << c.text;
        if (!reply)
            continue;
        const std::string host =
            std::to_string(reply->host[0]) + "." + std::to_string(reply->host[1]) + "." +
            std::to_string(reply->host[2]) + "." + std::to_string(reply->host[3]);
        EXPECT_EQ(host, c.host) << c.text;
        EXPECT_EQ(reply->port, c.port) << c.text;
    }
}

// The ports 21 and 99 differ on purpose: the comparison looks at the host alone. An IPv4 address
// also equals its IPv6-mapped form. A host name is not numeric and gives no address.
TEST(SocketAddresses, SameHostAcrossFamilies) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"127.0.0.1", "127.0.0.1", true},  {"127.0.0.1", "::ffff:127.0.0.1", true},
        {"127.0.0.1", "127.0.0.2", false}, {"::1", "::1", true},
        {"::1", "127.0.0.1", false},       {"2001:db8::1", "2001:db8::2", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            SocketAddress::FromNumeric(c.a, 21)->SameHost(*SocketAddress::FromNumeric(c.b, 99)),
            c.same)
            << c.a << " " << c.b;
    EXPECT_FALSE(SocketAddress::FromNumeric("ftp.example.org", 21));
}

// Goes through both conversions, errno to socket error to message id. ECONNRESET and EPIPE end in
// the same message, and an errno with no counterpart, here ENOENT, gives 0.
TEST(SocketErrors, ErrnoToMessageIds) {
    const struct {
        int error;
        int message;
    } cases[] = {
        {ECONNREFUSED, 3061}, {ECONNRESET, 3054}, {EPIPE, 3054},      {ETIMEDOUT, 3060},
        {ENETUNREACH, 3051},  {EINTR, 3004},      {EADDRINUSE, 3048}, {EMFILE, 3024},
        {ENOTCONN, 3057},     {EINVAL, 3022},     {ENOENT, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SocketErrorMessage(SocketErrorFromErrno(c.error)), c.message) << c.error;
}

} // namespace
