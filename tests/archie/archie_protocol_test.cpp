/*
 * Pins the parts of the Archie search that need no network by feeding them literal bytes and texts
 * and comparing exact results. Most tests walk a local table of cases, with SCOPED_TRACE naming
 * the row that failed. They follow the path of a search: a request is built and cut into
 * datagrams, a reply's header is decoded, its packets are put in order and its lines become
 * records. The server text, the hosts file and the order of sizes are checked on their own. Each
 * test builds its own objects, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "archie/archie_hosts_file.h"
#include "archie/archie_reply_parser.h"
#include "archie/archie_request.h"
#include "archie/archie_server.h"
#include "archie/ardp_header.h"
#include "archie/packet_store.h"
#include "archie/result_order.h"
#include "tests/archie/fake_ardp_server.h"
#include "tests/support/temp_dir.h"

// The pieces of the Archie search without a socket: framing, request, reply lines, the order
// of packets, server texts and the hosts file.

namespace {

// The pattern goes into the request as it stands, after the slash, and the match mode becomes the
// third letter in the brackets: S, C, E or R.
TEST(ArchieRequest, TextForASubstringSearch) {
    EXPECT_EQ(BuildArchieRequest("emacs", ArchieMatchMode::Substring),
              "VERSION 1 20\nAUTHENTICATOR UNAUTHENTICATED nobody\n"
              "DIRECTORY ASCII ARCHIE/MATCH(100,0,S)/emacs\n"
              "LIST ATTRIBUTES+SIZE+LAST-MODIFIED COMPONENTS\n");
    EXPECT_NE(BuildArchieRequest("x", ArchieMatchMode::CaseSensitive).find("(100,0,C)/x\n"),
              std::string::npos);
    // An empty pattern still leaves the slash, so the line keeps its shape.
    EXPECT_NE(BuildArchieRequest("", ArchieMatchMode::Exact).find("(100,0,E)/\n"),
              std::string::npos);
    // Characters with a meaning in a regular expression are not escaped on the way out.
    EXPECT_NE(BuildArchieRequest("^a.*b$", ArchieMatchMode::Regex).find("(100,0,R)/^a.*b$\n"),
              std::string::npos);
}

// The limit counts payload bytes, not the header. An empty request still makes one datagram, and
// an exact multiple adds no empty piece: 2500 gives 1250 and 1250, while 1251 gives 1250 and 1.
TEST(ArchieRequest, PiecesOf1250Bytes) {
    struct Case {
        std::size_t size;
        std::vector<std::size_t> pieces;
    };
    for (const Case& c :
         {Case{0, {0}}, Case{1250, {1250}}, Case{1251, {1250, 1}}, Case{2500, {1250, 1250}}}) {
        SCOPED_TRACE(c.size);
        const std::string request(c.size, 'r');
        const auto datagrams = ArchieRequestDatagrams(request, 0x1234);
        // Asserted rather than expected, because the loop below indexes c.pieces by datagram
        // number.
        ASSERT_EQ(datagrams.size(), c.pieces.size());
        std::string joined;
        for (std::size_t i = 0; i < datagrams.size(); ++i) {
            const ClientDatagram d{datagrams[i]};
            // The first byte is the header's own length. Nine bytes hold the length, id, sequence,
            // total and received-through count, and the payload follows.
            EXPECT_EQ(d.bytes[0], 9);
            EXPECT_EQ(d.Id(), 0x1234);
            // Sequence numbers start at 1; an acknowledgement uses 0 instead.
            EXPECT_EQ(d.Sequence(), i + 1);
            EXPECT_EQ(d.Total(), c.pieces.size());
            EXPECT_EQ(d.ReceivedThrough(), 0);
            EXPECT_EQ(d.Payload().size(), c.pieces[i]);
            joined += d.Payload();
        }
        // The sizes alone would not show a piece cut at the wrong place or sent twice, so the
        // pieces are also put together again.
        EXPECT_EQ(joined, request);
    }
}

TEST(ArchieRequest, Acknowledgement) {
    // Two-byte fields go out high byte first: id 01 02, then sequence and total as zero, then the
    // count 03 04. The length 9 is passed because the text holds NUL bytes, at which a plain
    // literal would end.
    EXPECT_EQ(ArchieAcknowledgement(0x0102, 0x0304),
              std::string("\x09\x01\x02\x00\x00\x00\x00\x03\x04", 9));
}

// Senders may cut the header short, and a field beyond its end takes a default: id 0, sequence 1,
// total 0, wait 0, flags 0. The exception is a control packet, sequence 0, whose missing or zero
// total reads as 1.
TEST(ArdpHeader, FieldsAreReadOnlyWhenTheHeaderCoversThem) {
    struct Case {
        const char* name;
        int length;
        std::uint16_t sequence; // as sent
        std::uint16_t total;    // as sent
        ArdpHeader expected;    // as read
    };
    // The fields set here differ from the defaults, so one read although the header does not reach
    // it shows up as a wrong value.
    const ArdpPacket full{.id = 7, .sequence = 2, .total = 3, .flags = 0xC0, .wait = 200};
    const Case cases[] = {
        {"LengthOnly", 1, 2, 3, {.length = 1, .connectionId = 0, .sequence = 1, .total = 0}},
        {"UpToId", 3, 2, 3, {.length = 3, .connectionId = 7, .sequence = 1, .total = 0}},
        {"UpToSequence", 5, 2, 3, {.length = 5, .connectionId = 7, .sequence = 2, .total = 0}},
        {"ControlWithoutTotal",
         5,
         0,
         3,
         {.length = 5, .connectionId = 7, .sequence = 0, .total = 1}},
        {"ZeroTotalOfData", 7, 2, 0, {.length = 7, .connectionId = 7, .sequence = 2, .total = 0}},
        {"ZeroTotalOfControl",
         7,
         0,
         0,
         {.length = 7, .connectionId = 7, .sequence = 0, .total = 1}},
        {"UpToTotal", 7, 2, 3, {.length = 7, .connectionId = 7, .sequence = 2, .total = 3}},
        {"UpToWait",
         11,
         2,
         3,
         {.length = 11, .connectionId = 7, .sequence = 2, .total = 3, .waitEstimate = 200}},
        {"Whole",
         12,
         2,
         3,
         {.length = 12,
          .connectionId = 7,
          .sequence = 2,
          .total = 3,
          .waitEstimate = 200,
          .flags = 0xC0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArdpPacket packet = full;
        packet.headerLength = c.length;
        packet.sequence = c.sequence;
        packet.total = c.total;
        packet.text = "text";
        const std::string bytes = packet.Bytes();
        // Declared inside the loop so that a field the decoder leaves alone shows its default and
        // not the value of the row before.
        ArdpHeader header;
        std::string payload;
        ASSERT_TRUE(DecodeArdpDatagram(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                       bytes.size(), header, payload));
        EXPECT_EQ(header.length, c.expected.length);
        EXPECT_EQ(header.connectionId, c.expected.connectionId);
        EXPECT_EQ(header.sequence, c.expected.sequence);
        EXPECT_EQ(header.total, c.expected.total);
        EXPECT_EQ(header.waitEstimate, c.expected.waitEstimate);
        EXPECT_EQ(header.flags, c.expected.flags);
        // The text begins right after the shortened header, so a decoder that skipped a fixed 12
        // bytes would fail here.
        EXPECT_EQ(payload, "text");
    }
}

TEST(ArdpHeader, MalformedDatagramsAndTheText) {
    ArdpHeader header;
    std::string payload;
    // Both outputs are shared by the calls below, so a check of payload speaks of the latest
    // decode.
    auto decode = [&](const std::string& bytes) {
        return DecodeArdpDatagram(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                                  header, payload);
    };
    EXPECT_FALSE(decode(""));
    EXPECT_FALSE(decode(std::string("\x00\x00\x01", 3))) << "length 0";
    EXPECT_FALSE(decode(ArdpPacket{.headerLength = 13}.Bytes())) << "longer than the datagram";
    // A header that fills the datagram exactly is accepted; one byte more, as above, is not.
    EXPECT_TRUE(decode(ArdpPacket{.headerLength = 12}.Bytes())) << "no text at all";
    EXPECT_EQ(payload, "");
    EXPECT_TRUE(decode(ArdpPacket{.text = std::string("ab\0cd", 5)}.Bytes()));
    EXPECT_EQ(payload, "ab") << "the text ends at a NUL";
    // A header longer than ours: the payload starts where the sender says.
    EXPECT_TRUE(decode(ArdpPacket{.text = "xy", .headerLength = 14}.Bytes() + "text"));
    // The two bytes of "xy" fill header places 13 and 14, so the payload begins after them.
    EXPECT_EQ(payload, "text");
}

// A record needs a link line with name, host and path, then a size and a date in either order. A
// new link line drops what was gathered before it, so details never pass from one file to the
// next.
TEST(ArchieReplyParser, Records) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::vector<ArchieResult> results;
    };
    const ArchieDate date{1994, 3, 15};
    // The size stays text, unit included; just the date is turned into numbers.
    const std::string size = "LINK-INFO L SIZE ASCII 1234 bytes";
    const std::string modified = "LINK-INFO L LAST-MODIFIED ASCII 19940315120000Z";
    // The URL comes out the same whether the path in the link line starts with a slash or not.
    const ArchieResult a{"a.tar", "srv1", "1234 bytes", date, "ftp://srv1/pub/a.tar"};
    const Case cases[] = {
        {"AbsolutePath",
         {"LINK L FILE a.tar INTERNET-D srv1 ASCII /pub/a.tar 0 0", size, modified},
         {a}},
        {"RelativePath",
         {"LINK L FILE a.tar INTERNET-D srv1 ASCII pub/a.tar 0 0", modified, size},
         {a}},
        {"PathEndsTheLine",
         {"LINK L FILE a.tar INTERNET-D srv1 ASCII /pub/a.tar", size, modified},
         {a}},
        {"InfoBeforeALinkLineIsNotItsOwn",
         {size, modified, "LINK L FILE a.tar INTERNET-D srv1 ASCII /pub/a.tar 0 0"},
         {}},
        {"NoHostNorPathFromTheLineBefore",
         {"LINK L FILE a.tar INTERNET-D srv1 ASCII /pub/a.tar 0 0", "LINK L FILE b.tar", size,
          modified, "LINK L FILE c.tar INTERNET-D", size, modified},
         {}},
        {"TwoRecords",
         {"LINK L FILE a.tar INTERNET-D srv1 ASCII /pub/a.tar 0 0", size, modified,
          "LINK L FILE b.zip INTERNET-D srv2 ASCII /b.zip 0 0", "LINK-INFO L SIZE ASCII 9",
          "LINK-INFO L LAST-MODIFIED ASCII 20380101000000Z"},
         {a, {"b.zip", "srv2", "9", {2038, 1, 1}, "ftp://srv2/b.zip"}}},
        {"SizeWithoutDateIsNotARecord",
         {"LINK L FILE a.tar INTERNET-D srv1 ASCII /pub/a.tar 0 0", size,
          "LINK L FILE b.tar INTERNET-D srv1 ASCII /pub/b.tar 0 0", modified},
         {}},
        {"Year1969",
         {"LINK L FILE a.tar INTERNET-D srv1 ASCII /a 0 0", size,
          "LINK-INFO L LAST-MODIFIED ASCII 19691231000000Z"},
         {}},
        {"Month13",
         {"LINK L FILE a.tar INTERNET-D srv1 ASCII /a 0 0", size,
          "LINK-INFO L LAST-MODIFIED ASCII 19941301000000Z"},
         {}},
        {"DateTooShort",
         {"LINK L FILE a.tar INTERNET-D srv1 ASCII /a 0 0", size,
          "LINK-INFO L LAST-MODIFIED ASCII 19940315"},
         {}},
        {"DoubleSpaceStopsTheWalk",
         {"LINK L FILE  a.tar INTERNET-D srv1 ASCII /a 0 0", size, modified},
         {}},
        {"OtherLinesAndCaseMatter",
         {"link L FILE a.tar INTERNET-D srv1 ASCII /a 0 0", "NONE-FOUND", size, modified},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh parser for each row, since it carries state from line to line.
        CArchieReplyParser parser;
        std::vector<ArchieResult> results;
        for (const std::string& line : c.lines) {
            ArchieResult result;
            // True comes on the line that completes a record, so one row can yield none, one or
            // two.
            if (parser.ParseLine(line, result))
                results.push_back(result);
        }
        EXPECT_EQ(results, c.results);
    }
}

// Years 1970 to 2038, months 1 to 12 and days up to 31 pass. The day is not checked against its
// month but rolled over: 30 February 1994 becomes 2 March. Eight digits are enough here, though a
// reply line holding just those eight gives no record.
TEST(ArchieReplyParser, Dates) {
    struct Case {
        const char* text;
        bool valid;
        ArchieDate date;
    };
    for (const Case& c :
         {Case{"19700101", true, {1970, 1, 1}}, Case{"20381231", true, {2038, 12, 31}},
          Case{"20390101", false, {}}, Case{"19941200", false, {}}, Case{"19940132", false, {}},
          Case{"19940230", true, {1994, 3, 2}}, Case{"2000022", false, {}}}) {
        SCOPED_TRACE(c.text);
        ArchieDate date;
        EXPECT_EQ(ParseArchieDate(c.text, date), c.valid);
        if (c.valid) {
            EXPECT_EQ(date, c.date);
        }
    }
}

// Packet 3 waits until 1 and 2 have been taken. Store answers false for a number already held or
// already delivered, which keeps a repeated packet from being parsed twice.
TEST(PacketStore, HandsTextsOnInSequenceOnce) {
    PacketStore store;
    std::vector<std::string> delivered;
    // Drains what is ready and stops at the first gap.
    auto take = [&] {
        while (auto next = store.TakeNext())
            delivered.push_back(*next);
    };
    EXPECT_TRUE(store.Store(3, "three"));
    take();
    EXPECT_TRUE(delivered.empty());
    EXPECT_FALSE(store.Store(3, "again")) << "held already";
    EXPECT_TRUE(store.Store(1, "")) << "an empty text is a packet too";
    take();
    EXPECT_EQ(store.DeliveredCount(), 1);
    EXPECT_TRUE(store.Store(2, "two"));
    take();
    // Storing 2 closes the gap, so one drain yields both 2 and the waiting 3.
    EXPECT_EQ(delivered, (std::vector<std::string>{"", "two", "three"}));
    EXPECT_EQ(store.DeliveredCount(), 3);
    EXPECT_FALSE(store.Store(2, "late")) << "delivered already";
}

// Leading blanks are skipped, the host ends at a blank or a colon, and the rest is description.
// The port must be digits from 1 to 65535, or 1525 when there is no colon. The host is filled in
// even when the port is refused.
TEST(ArchieServer, ServerTexts) {
    struct Case {
        const char* text;
        bool valid;
        const char* host;
        std::uint16_t port;
    };
    for (const Case& c : {
             Case{"archie.example.org", true, "archie.example.org", 1525},
             Case{"  alpha.host Alpha, somewhere far", true, "alpha.host", 1525},
             Case{"\talpha.host", true, "alpha.host", 1525},
             Case{"10.1.2.3:2000 test", true, "10.1.2.3", 2000},
             Case{"host:65535", true, "host", 65535},
             Case{"host:0", false, "host", 1525},
             Case{"host:65536", false, "host", 1525},
             Case{"host:", false, "host", 1525},
             Case{"host:12a", false, "host", 1525},
             Case{":1525", false, "", 1525},
             Case{"   ", false, "", 1525},
             Case{"", false, "", 1525},
         }) {
        SCOPED_TRACE(c.text);
        ArchieServer server;
        EXPECT_EQ(ParseArchieServer(c.text, server), c.valid);
        EXPECT_EQ(server.host, c.host);
        // The port of a refused text is left open, so the port column means nothing in those rows.
        if (c.valid) {
            EXPECT_EQ(server.port, c.port);
        }
    }
}

// Carriage returns before a line break and empty lines go, while blanks and tabs inside a line
// stay. One NUL byte empties the whole result, even the good line before it, yet the file still
// counts as read.
TEST(ArchieHostsFile, Lines) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"HostWithDescription",
         "alpha.host Alpha server\r\nbeta.host\r\n",
         {"alpha.host Alpha server", "beta.host"}},
        {"NoFinalLineBreak", "alpha.host\nbeta.host", {"alpha.host", "beta.host"}},
        {"EmptyLinesAndTabs", "\n\n a\tb \r\r\nc\n", {" a\tb ", "c"}},
        {"NulByte", std::string("alpha.host\nbe\0ta\n", 17), {}},
        {"Empty", "", {}},
    };
    CTempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(kArchieHostsFileName);
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before the read. Opening it also truncates the file the previous row wrote.
        std::ofstream(path, std::ios::binary) << c.bytes;
        // The old entry proves that the reader replaces the list and does not append to it.
        std::vector<std::string> lines{"stale"};
        EXPECT_EQ(ReadArchieHostsFile(path, lines), HostsFileResult::Read);
        EXPECT_EQ(lines, c.lines);
    }
    std::vector<std::string> lines;
    EXPECT_EQ(ReadArchieHostsFile(dir.File("missing"), lines), HostsFileResult::NotOpened);
}

} // namespace

namespace {

// The size column's order: the leading digits' values, past 32 bits and saturating beyond 64.
TEST(ArchieSizeOrder, LeadingDigitsAsNumbers) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    // Text without leading digits counts as 0, so "" equals "0" and "bytes" comes before "1".
    // 4294967296 is the first value past 32 bits, and 18446744073709551615 is the largest in 64,
    // which longer numbers are held to.
    const Case cases[] = {
        {"900", "10000", -1},
        {"1234 bytes", "1234", 0},
        {"5000000000", "4294967296", 1},
        {"18446744073709551615", "18446744073709551614", 1},
        {"99999999999999999999999", "18446744073709551615", 0},
        {"99999999999999999999999", "1", 1},
        {"", "0", 0},
        {"bytes", "1", -1},
        {"007", "7k", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(CompareSizeTexts(c.a, c.b), c.order);
        // Swapping the sides must flip the sign, or a sort using this comparison would have no
        // consistent order.
        EXPECT_EQ(CompareSizeTexts(c.b, c.a), -c.order);
    }
}

} // namespace
