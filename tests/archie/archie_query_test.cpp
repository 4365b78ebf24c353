/*
 * Drives CArchieQuery over real UDP sockets on the loopback address and compares what it reports
 * with exact values. The fixture starts a search, which also tells CFakeArdpServer where the
 * client is, then sends hand-made datagrams and pumps the query until the recording listener holds
 * what the test waits for. Datagrams sent before a pump wait in the socket. Acknowledgements come
 * back to the same server socket and are counted after the statuses. Replies to one search are a
 * table of cases; tests that need several searches, other senders or a resolver stand on their
 * own.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <poll.h>

#include "archie/archie_query.h"
#include "archie/ardp_header.h"
#include "common/string_table.h"
#include "tests/archie/fake_ardp_server.h"

// The query against a fake ARDP server on 127.0.0.1: what it sends, what it shows, what it
// lists and what it acknowledges.

namespace {

// These texts are compared whole with what the listener hears, so changing one letter of a message
// in the query fails the tests.
const std::string kServerFound = "Archie Server Found - Issuing Search Request";
const std::string kWaiting = "Waiting for a Response";
const std::string kProcessing = "Your Request is Being Processed";
const std::string kQueued = "You are Held in a Queue, Your Request Will be Processed Shortly";
const std::string kCompleted = "Request Completed SuccessFully";

// `processed` counts the packets parsed in order from the first, not the ones that arrived. With
// packets 1, 3 and 2 of 3 the counts are 1, 1 and 3: packet 3 has to wait for packet 2, and then
// both are parsed.
std::string Received(int sequence, int total, int processed) {
    return "Received Packet " + std::to_string(sequence) + " of " + std::to_string(total) +
           ": Processed " + std::to_string(processed) + " packets";
}

// A reply's lines for one file.
std::string Record(const std::string& name, const std::string& host = "srv1",
                   const std::string& date = "19940315120000Z") {
    // The lengths matter to some cases. For "a" on "srv1" the first line is 47 bytes and the whole
    // record 129; its first 30 bytes end just after "srv1 ", which is where the split-line case
    // cuts.
    return "LINK L FILE " + name + " INTERNET-D " + host + " ASCII /pub/" + name + " 0 0\n" +
           "LINK-INFO L SIZE ASCII 1234 bytes\n" + "LINK-INFO L LAST-MODIFIED ASCII " + date + "\n";
}

// Has to follow the path that Record writes, or the comparisons of URLs fail.
std::string Url(const std::string& name, const std::string& host = "srv1") {
    return "ftp://" + host + "/pub/" + name;
}

// Keeps the value of each callback in the order it came and clears nothing by itself, so the lists
// span all searches of a test. `results` and `keys` grow together: a key belongs to the result at
// the same index.
class CRecordingListener : public IArchieListener {
public:
    void OnArchieStatus(const std::string& text) override { statuses.push_back(text); }
    void OnArchieState(ArchieState state) override { states.push_back(state); }
    void OnArchieResult(const ArchieResult& result, int sortKey) override {
        results.push_back(result);
        keys.push_back(sortKey);
    }
    void OnArchieEnded(ArchieOutcome outcome) override { outcomes.push_back(outcome); }
    void OnArchieServerWait(int seconds) override { waits.push_back(seconds); }

    std::vector<std::string> Urls() const {
        std::vector<std::string> urls;
        for (const ArchieResult& r : results)
            urls.push_back(r.url);
        return urls;
    }

    std::vector<std::string> statuses;
    std::vector<ArchieState> states;
    std::vector<ArchieResult> results;
    std::vector<int> keys;
    std::vector<ArchieOutcome> outcomes;
    std::vector<int> waits;
};

// Runs the query as its caller would, on readiness, until `done` holds; false when it did not
// within a generous bound (a hang, not a measure of speed).
template <typename Done> bool Pump(CArchieQuery& query, Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The condition is tested before each poll, so a wait whose condition already holds reads
    // nothing.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // The descriptors are asked for anew in each round because a lookup can end, and the
        // search with it, between rounds. The lookup's is polled only when it is not negative. The
        // 100 ms limit lets the condition and the deadline be checked even when nothing arrives.
        pollfd fds[2] = {{query.SocketFd(), POLLIN, 0}, {query.LookupFd(), POLLIN, 0}};
        if (::poll(fds, query.LookupFd() >= 0 ? 2 : 1, 100) > 0)
            query.OnReadable();
    }
    return true;
}

// GoogleTest builds a new fixture for each test, so the port, the query and the recorded lists do
// not carry over from one test to the next.
class ArchieQueryTest : public ::testing::Test {
protected:
    // Starts a search of the fake server and reads its one request datagram.
    ClientDatagram StartSearch(const std::string& pattern = "emacs") {
        // EXPECT and not ASSERT: a failing ASSERT returns without a value, which compiles in void
        // functions only.
        EXPECT_TRUE(query.Start(server.Server(), pattern, ArchieMatchMode::Substring));
        // Receive also notes the sender's address. Until it has done so, Send has no client to
        // answer, so StartSearch comes first in a test.
        auto request = server.Receive();
        EXPECT_TRUE(request.has_value());
        // Nine zero bytes stand for a request that did not come, so that Id() or Total() on the
        // result reads 0 instead of throwing from at().
        return request.value_or(ClientDatagram{std::string(9, '\0')});
    }
    // Sends `packet` with the search's connection id.
    void Send(ArdpPacket packet) {
        // The id is not known until the search has started, so packets from a table get it here.
        // An id set by the caller is overwritten; a test that needs another one calls server.Send
        // itself.
        packet.id = query.ConnectionId();
        server.Send(packet.Bytes());
    }
    // Waits until the listener has seen `count` statuses in all.
    bool WaitForStatuses(std::size_t count) {
        // The count includes kServerFound and kWaiting, so a caller adds 2 to the notices it
        // expects.
        return Pump(query, [&] { return listener.statuses.size() >= count; });
    }
    // The statuses after the request went out.
    std::vector<std::string> Notices() const {
        const auto& s = listener.statuses;
        // Without kWaiting the result is empty. After several searches it begins behind the first
        // search's kWaiting, not the latest one's.
        const auto waiting = std::find(s.begin(), s.end(), kWaiting);
        return {waiting == s.end() ? s.end() : waiting + 1, s.end()};
    }
    // Every acknowledgement the server has received so far: its received-through count.
    std::vector<int> Acknowledgements() {
        std::vector<int> acks;
        // The long wait applies while acknowledgements are still due; after that 50 ms are left to
        // catch one too many. With one expected, the first call waits up to 5 seconds and the
        // second 50 ms. Set expectedAcks beforehand: at 0 a slow acknowledgement could be missed.
        while (auto d = server.Receive(acks.size() < expectedAcks ? 5000 : 50)) {
            // A header without text: one length byte and four fields of two bytes, 1 + 4 * 2 = 9.
            EXPECT_EQ(d->bytes.size(), 9u);
            EXPECT_EQ(d->Id(), query.ConnectionId());
            EXPECT_EQ(d->Sequence(), 0);
            EXPECT_EQ(d->Total(), 0);
            acks.push_back(d->ReceivedThrough());
        }
        return acks;
    }

    CFakeArdpServer server;
    CRecordingListener listener;
    // Declared after the listener it refers to, so it is built later and destroyed earlier.
    CArchieQuery query{listener};
    std::size_t expectedAcks = 0;
};

// One row of the reply table. Lists left out at the end of a row are empty, which means that no
// acknowledgement or no wait is expected.
struct ReplyCase {
    const char* name;
    std::vector<ArdpPacket> packets; // id filled in with the search's
    std::vector<std::string> notices;
    std::vector<std::string> urls;
    std::vector<int> acks;
    std::vector<int> waits; // the wait estimates of the control packets, as heard
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside ReplyCase.
// Without it a failure would print the raw bytes of the case.
void PrintTo(const ReplyCase& c, std::ostream* out) {
    *out << c.name;
}

class ArchieReply : public ArchieQueryTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(ArchieReply, Replies) {
    const ReplyCase& c = GetParam();
    StartSearch();
    ASSERT_EQ(listener.statuses, (std::vector<std::string>{kServerFound, kWaiting}));
    // The whole row is sent before the query reads any of it, so the packets queue in its socket
    // in the order of the table.
    for (const ArdpPacket& packet : c.packets)
        Send(packet);
    ASSERT_TRUE(WaitForStatuses(2 + c.notices.size())) << ::testing::PrintToString(Notices());
    EXPECT_EQ(Notices(), c.notices);
    EXPECT_EQ(listener.Urls(), c.urls);
    expectedAcks = c.acks.size();
    EXPECT_EQ(Acknowledgements(), c.acks);
    EXPECT_EQ(listener.waits, c.waits);
    // A row whose notices do not end in kCompleted expects the search to be still running, with no
    // outcome reported.
    const bool completed = !c.notices.empty() && c.notices.back() == kCompleted;
    EXPECT_EQ(query.IsSearching(), !completed);
    EXPECT_EQ(listener.outcomes.size(), completed ? 1u : 0u);
}

// The flags are the twelfth byte of the header. A packet with headerLength 9 therefore goes out
// without them even when kAck is set, and its case expects no acknowledgement.
constexpr std::uint8_t kAck = kArdpWantsAck;
const ArdpPacket kProbe{.sequence = 0}; // a control packet: shows that what came before is read

// In "Packets132" the acknowledgements 1, 1 and 3 repeat how far the packets are complete, though
// only the first packet carries the flag. A header of one byte leaves out id, sequence and total,
// so "ConnectionIdZeroIsOurs" is heard as packet 1 of 0 and does not complete. A wait of 180 still
// reads as being processed, 181 as a queue. A headerLength of 200 claims more than the 12 + 129 =
// 141 bytes of its datagram.
const ReplyCase kReplyCases[] = {
    {"OnePacketWithoutTotalNeverCompletes",
     {{.sequence = 1, .total = 0, .text = Record("a"), .flags = kAck, .headerLength = 9}},
     {Received(1, 0, 1)},
     {Url("a")},
     {}},
    {"OnePacketWithTotalCompletesAndIsAcknowledged",
     {{.sequence = 1, .total = 1, .text = Record("a"), .flags = kAck}},
     {Received(1, 1, 1), kCompleted},
     {Url("a")},
     {1}},
    {"WithoutTheAckFlagNothingIsAcknowledged",
     {{.sequence = 1, .total = 1, .text = Record("a")}},
     {Received(1, 1, 1), kCompleted},
     {Url("a")},
     {}},
    {"Packets132",
     {{.sequence = 1, .total = 3, .text = Record("a"), .flags = kAck},
      {.sequence = 3, .total = 3, .text = Record("c")},
      {.sequence = 2, .total = 3, .text = Record("b")}},
     {Received(1, 3, 1), Received(3, 3, 1), Received(2, 3, 3), kCompleted},
     {Url("a"), Url("b"), Url("c")},
     {1, 1, 3}},
    {"TheAckFlagHoldsForTheRestOfTheSearch",
     {{.sequence = 1, .total = 2, .text = Record("a")},
      {.sequence = 2, .total = 2, .text = Record("b"), .flags = kAck}},
     {Received(1, 2, 1), Received(2, 2, 2), kCompleted},
     {Url("a"), Url("b")},
     {2}},
    {"TotalLearntFromALaterPacket",
     {{.sequence = 1, .text = Record("a")}, {.sequence = 2, .total = 2, .text = Record("b")}},
     {Received(1, 0, 1), Received(2, 2, 2), kCompleted},
     {Url("a"), Url("b")},
     {}},
    {"LineSplitAcrossPackets",
     {{.sequence = 1, .total = 2, .text = Record("a").substr(0, 30)},
      {.sequence = 2, .total = 2, .text = Record("a").substr(30)}},
     {Received(1, 2, 1), Received(2, 2, 2), kCompleted},
     {Url("a")},
     {}},
    {"DuplicatePacketsAreParsedOnce",
     {{.sequence = 1, .total = 2, .text = Record("a"), .flags = kAck},
      {.sequence = 1, .total = 2, .text = Record("a"), .flags = kAck},
      {.sequence = 2, .total = 2, .text = Record("b") + Record("b", "srv2"), .flags = kAck}},
     {Received(1, 2, 1), Received(1, 2, 1), Received(2, 2, 2), kCompleted},
     {Url("a"), Url("b"), Url("b", "srv2")},
     {1, 1, 2}},
    {"ControlPacketsShowTheWaitAndAreNotAcknowledged",
     {{.sequence = 0, .flags = kAck, .wait = 180},
      {.sequence = 0, .flags = kAck, .wait = 181},
      {.sequence = 5, .flags = kArdpControl | kAck, .wait = 0}},
     {kProcessing, kQueued, kProcessing},
     {},
     {},
     {180, 181, 0}},
    {"ConnectionIdZeroIsOurs",
     {{.sequence = 1, .total = 1, .text = Record("a"), .headerLength = 1}},
     {Received(1, 0, 1)},
     {Url("a")},
     {}},
    {"DatesOutOfRangeAreNotListed",
     {{.sequence = 1,
       .total = 1,
       .text = Record("a", "srv1", "19691231000000Z") + Record("b", "srv1", "19941301000000Z") +
               Record("c")}},
     {Received(1, 1, 1), kCompleted},
     {Url("c")},
     {}},
    {"TheSameUrlTwiceIsListedOnce",
     {{.sequence = 1, .total = 1, .text = Record("a") + Record("a")}},
     {Received(1, 1, 1), kCompleted},
     {Url("a")},
     {}},
    {"TheLastLineNeedsNoLineEnd",
     {{.sequence = 1, .total = 1, .text = Record("a").substr(0, Record("a").size() - 1)}},
     {Received(1, 1, 1), kCompleted},
     {Url("a")},
     {}},
    {"AnEmptyPacketDoesNotHoldUpTheOnesAfterIt",
     {{.sequence = 1, .total = 2, .text = ""}, {.sequence = 2, .total = 2, .text = Record("b")}},
     {Received(1, 2, 1), Received(2, 2, 2), kCompleted},
     {Url("b")},
     {}},
    {"BadHeaderLengthsAreDropped",
     {{.sequence = 1, .total = 1, .text = Record("a"), .headerLength = 200},
      {.sequence = 1, .total = 1, .text = Record("a"), .headerLength = 0},
      kProbe},
     {kProcessing},
     {},
     {},
     {0}},
};

// The names become parts of test names, so they have to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, ArchieReply, ::testing::ValuesIn(kReplyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ArchieQueryTest, OtherSearchesAndStrangersAreIgnored) {
    StartSearch();
    ArdpPacket other{.sequence = 1, .total = 1, .text = Record("other")};
    other.id = static_cast<std::uint16_t>((query.ConnectionId() + 1) & 0x7fff);
    server.Send(other.Bytes());
    // The same datagram with our id, from another port and from another address.
    ArdpPacket forged{
        .id = query.ConnectionId(), .sequence = 1, .total = 1, .text = Record("forged")};
    // The strangers have received nothing, so they take the query's address from the real server.
    // Each sends a complete one-packet reply, so accepting either would end the search.
    CFakeArdpServer otherPort;
    otherPort.SendTo(server.Client(), forged.Bytes());
    CFakeArdpServer otherAddress("127.0.0.2");
    otherAddress.SendTo(server.Client(), forged.Bytes());
    // The probe is sent last. Once its notice is there the datagrams before it have been read, and
    // one that was accepted would have added a status of its own.
    Send(kProbe);
    ASSERT_TRUE(WaitForStatuses(3));
    Send({.sequence = 1, .total = 1, .text = Record("a")});
    ASSERT_TRUE(Pump(query, [&] { return !query.IsSearching(); }));
    EXPECT_EQ(Notices(), (std::vector<std::string>{kProcessing, Received(1, 1, 1), kCompleted}));
    EXPECT_EQ(listener.Urls(), std::vector<std::string>{Url("a")});
}

TEST_F(ArchieQueryTest, ConnectionIdZeroInAWholeHeaderIsOurs) {
    StartSearch();
    // Sent through the server itself, as the fixture's Send would replace the 0 with the search's
    // id. Unlike the one-byte header, this one carries a total, so the search can complete.
    server.Send(ArdpPacket{.id = 0, .sequence = 1, .total = 1, .text = Record("a")}.Bytes());
    ASSERT_TRUE(Pump(query, [&] { return !query.IsSearching(); }));
    EXPECT_EQ(listener.Urls(), std::vector<std::string>{Url("a")});
}

TEST_F(ArchieQueryTest, RequestsOf1250And1251Bytes) {
    // One byte of pattern adds one byte of request, so a pattern of size - base letters gives a
    // request of exactly `size` bytes.
    const std::size_t base = BuildArchieRequest("", ArchieMatchMode::Substring).size();
    for (std::size_t size : {std::size_t{1250}, std::size_t{1251}}) {
        SCOPED_TRACE(size);
        const std::string pattern(size - base, 'p');
        const ClientDatagram first = StartSearch(pattern);
        std::string request = first.Payload();
        const int total = first.Total();
        // A packet takes 1250 bytes of text; the 1251st opens a second one.
        EXPECT_EQ(total, size == 1250 ? 1 : 2);
        // Starts at 2 because StartSearch has already read the first packet.
        for (int sequence = 2; sequence <= total; ++sequence) {
            const auto next = server.Receive();
            ASSERT_TRUE(next.has_value());
            EXPECT_EQ(next->Sequence(), sequence);
            EXPECT_EQ(next->Total(), total);
            EXPECT_EQ(next->Id(), first.Id());
            request += next->Payload();
        }
        EXPECT_EQ(first.Sequence(), 1);
        EXPECT_EQ(first.Id(), query.ConnectionId());
        EXPECT_EQ(request, BuildArchieRequest(pattern, ArchieMatchMode::Substring));
        EXPECT_FALSE(server.Receive(50).has_value());
    }
}

TEST_F(ArchieQueryTest, EachSearchDrawsAFreshId) {
    std::vector<std::uint16_t> ids;
    // The searches are not stopped in between: each Start replaces the search before it.
    for (int i = 0; i < 20; ++i) {
        ids.push_back(StartSearch().Id());
        EXPECT_LE(ids.back(), 32767);
        if (i > 0) {
            EXPECT_NE(ids[i], ids[i - 1]);
        }
    }
    // Sorted only after the comparison of neighbours, which needs the order of drawing.
    // std::unique drops repeats only where they stand side by side. More than 10 different ids out
    // of 20 allows for chance repeats but not for an id that swings between a few values.
    std::sort(ids.begin(), ids.end());
    EXPECT_GT(std::unique(ids.begin(), ids.end()) - ids.begin(), 10) << "ids are not drawn";
}

TEST_F(ArchieQueryTest, StopThenSearchListensToTheNewSearchOnly) {
    const std::uint16_t first = StartSearch().Id();
    query.Stop();
    EXPECT_EQ(listener.statuses.back(), "");
    EXPECT_EQ(listener.outcomes, std::vector<ArchieOutcome>{ArchieOutcome::Stopped});
    const std::uint16_t second = StartSearch().Id();
    // With equal ids the late reply below could not be told from one to the new search.
    ASSERT_NE(first, second);
    // The server now answers the address of the second request, so the old reply reaches the
    // running search and its id alone marks it as old.
    server.Send(
        ArdpPacket{.id = first, .sequence = 1, .total = 1, .text = Record("old"), .flags = kAck}
            .Bytes());
    Send({.sequence = 1, .total = 1, .text = Record("new"), .flags = kAck});
    ASSERT_TRUE(Pump(query, [&] { return !query.IsSearching(); }));
    EXPECT_EQ(listener.Urls(), std::vector<std::string>{Url("new")});
    expectedAcks = 1;
    // The old reply asks for an acknowledgement too, so a single one shows that it got none.
    EXPECT_EQ(Acknowledgements(), std::vector<int>{1});
}

// A control character would let the pattern add lines of its own to the request.
TEST_F(ArchieQueryTest, PatternWithAControlCharacterIsNeverSent) {
    // The length given for the last pattern keeps the bytes from the NUL on; built from the
    // pointer alone the string would be "a".
    for (const std::string& pattern :
         {std::string("emacs\nLIST X"), std::string("a\rb"), std::string("a\tb"),
          std::string("a\x7f"), std::string("a\0b", 3)}) {
        SCOPED_TRACE(testing::PrintToString(pattern));
        listener.outcomes.clear();
        // Start returns true although nothing goes out: a refused pattern is reported through the
        // status and the outcome.
        EXPECT_TRUE(query.Start(server.Server(), pattern, ArchieMatchMode::Substring));
        EXPECT_FALSE(query.IsSearching());
        EXPECT_EQ(listener.outcomes, std::vector<ArchieOutcome>{ArchieOutcome::NotSent});
        EXPECT_EQ(listener.statuses.back(), "The search pattern may not hold control characters");
        EXPECT_FALSE(server.Receive(50).has_value());
    }
    // Two bytes above 0x7f, a letter in UTF-8. As signed chars they are negative, so a bare test
    // for values below 0x20 would refuse them; they have to go out unchanged.
    EXPECT_EQ(StartSearch("emacs-\xc3\xa9").Payload(),
              BuildArchieRequest("emacs-\xc3\xa9", ArchieMatchMode::Substring));
}

TEST_F(ArchieQueryTest, DistinctAcrossSearchesUntilCleared) {
    for (int search = 0; search < 3; ++search) {
        SCOPED_TRACE(search);
        // Makes the query forget the URLs it has listed and start its keys at 1 again. The
        // listener keeps what it heard.
        if (search == 2)
            query.ClearResults();
        StartSearch();
        Send({.sequence = 1, .total = 1, .text = Record("a") + Record(search == 0 ? "b" : "c")});
        ASSERT_TRUE(Pump(query, [&] { return !query.IsSearching(); }));
    }
    // The first search lists a and b with keys 1 and 2. The second adds c with key 3, as a is
    // known. The third, after clearing, lists a and c with keys 1 and 2, so the distinct count
    // ends at 2 and not 5.
    EXPECT_EQ(listener.Urls(),
              (std::vector<std::string>{Url("a"), Url("b"), Url("c"), Url("a"), Url("c")}));
    EXPECT_EQ(listener.keys, (std::vector<int>{1, 2, 3, 1, 2}));
    EXPECT_EQ(DistinctFilesText(query.DistinctCount()), "2 Distinct Files Found");
}

TEST_F(ArchieQueryTest, RowsCarryTheRecord) {
    StartSearch();
    // 29 February is a valid date in 2024, so the range check has to know leap years.
    Send({.sequence = 1, .total = 1, .text = Record("a.tar", "srv1", "20240229000000Z")});
    ASSERT_TRUE(Pump(query, [&] { return !query.IsSearching(); }));
    ASSERT_EQ(listener.results.size(), 1u);
    EXPECT_EQ(listener.results[0],
              (ArchieResult{"a.tar", "srv1", "1234 bytes", {2024, 2, 29}, "ftp://srv1/pub/a.tar"}));
    EXPECT_EQ(listener.states,
              (std::vector<ArchieState>{ArchieState::Waiting, ArchieState::Receiving,
                                        ArchieState::Idle}));
}

// How the server text is looked up: a dotted address goes straight out, a name is looked up
// first (by a resolver standing in for the system's), and a name that does not resolve or a bad
// port ends the search.
TEST(ArchieQueryLookup, ServerTexts) {
    // Shared by all cases, so a case that sends a request has to take it off the socket, or the
    // next case would read it as its own.
    CFakeArdpServer server;
    const std::string port = std::to_string(server.Port());
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> statuses;
        ArchieOutcome outcome; // Stopped: still searching, then stopped here
    };
    const std::string notFound = "Archie Host Not Found";
    const Case cases[] = {
        {"Dotted", "127.0.0.1:" + port, {kServerFound, kWaiting}, ArchieOutcome::Stopped},
        {"DottedWithDescription",
         "  127.0.0.1:" + port + " the test server",
         {kServerFound, kWaiting},
         ArchieOutcome::Stopped},
        {"Name",
         "archie.test:" + port,
         {"Finding Archie Server", kServerFound, kWaiting},
         ArchieOutcome::Stopped},
        {"UnknownName",
         "nowhere.test:" + port,
         {"Finding Archie Server", notFound},
         ArchieOutcome::HostNotFound},
        {"BadPort", "127.0.0.1:99999", {notFound}, ArchieOutcome::HostNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRecordingListener listener;
        // Answers for one name without any network. It is handed the host without the port, so
        // "archie.test:" and the port number arrive here as "archie.test". The address is stored
        // in network byte order.
        CArchieQuery query(listener, [](const std::string& host, in_addr& address) {
            if (host != "archie.test")
                return false;
            address.s_addr = htonl(INADDR_LOOPBACK);
            return true;
        });
        query.Start(c.text, "x", ArchieMatchMode::Exact);
        ASSERT_TRUE(Pump(query, [&] { return listener.statuses.size() >= c.statuses.size(); }));
        EXPECT_EQ(listener.statuses, c.statuses);
        if (c.outcome == ArchieOutcome::Stopped) {
            // That the request arrives here shows that both the address looked up and the port in
            // the text were used.
            const auto request = server.Receive();
            ASSERT_TRUE(request.has_value());
            EXPECT_NE(request->Payload().find("MATCH(100,0,E)/x\n"), std::string::npos);
            EXPECT_TRUE(query.IsSearching());
            query.Stop();
        }
        EXPECT_EQ(listener.outcomes, std::vector<ArchieOutcome>{c.outcome});
        EXPECT_FALSE(query.IsSearching());
    }
    CRecordingListener listener;
    CArchieQuery query(listener);
    // Blank text is treated unlike a bad port: Start itself returns false and the listener hears
    // no status.
    EXPECT_FALSE(query.Start("   ", "x", ArchieMatchMode::Substring)) << "an empty host";
    EXPECT_TRUE(listener.statuses.empty());
}

} // namespace
