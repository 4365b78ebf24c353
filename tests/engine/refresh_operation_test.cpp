// A folder listing against scripted replies, with no socket: the data connection's set-up in
// each mode, MLSD and LIST, the listing's lines and the final reply.

#include <gtest/gtest.h>

#include "engine/dialogue_log.h"
#include "engine/ftp/refresh_operation.h"
#include "net/socket_errors.h"
#include "tests/support/operation_script.h"

namespace {

using Steps = std::vector<std::string>;
using Error = std::pair<std::int32_t, std::int32_t>;
using Reply = OperationScript::Reply;

// The port between the bars, 6446, is the one the "<data-connect 6446>" step must show.
const Reply kEpsv{229, "Entering Extended Passive Mode (|||6446|)\r\n"};
const Reply kTypeOk{200, "Type A\r\n"};
const Reply kCwdOk{250, "OK\r\n"};
const Reply kOpening{150, "Here it comes\r\n"};
const Reply kSent{226, "Done\r\n"};

// A scripted listing and its expected course. Replies are used up in order, one for each command
// and one for "<await>", the wait for the final reply; "<listen>", "<data-connect>" and
// "<open-data>" take none. The members after error have defaults, so a row that sets a late one
// has to spell out those before it.
struct RefreshCase {
    const char* name;
    std::vector<Reply> replies;
    Steps steps;
    bool done;
    Error error;
    bool mlsd = false; // the server offers MLSD
    DataMode mode = DataMode::Passive;
    // 0 lets the data connection succeed; another value is the socket error it fails with.
    int dataConnectError = 0;
    // The error class and socket error that a failing "<listen>" reports; without a value it
    // succeeds.
    std::optional<std::pair<std::int32_t, int>> listenFailure = std::nullopt;
    // A socket error that ends the data after the listing was opened, or 0 for a normal end.
    int dataError = 0;
};

// A 500 or 502 means the command is unknown and leads to the next choice: EPSV, then PASV, then
// PORT, and LIST in place of MLSD. Other refusals, such as 421 to EPSV or 425 to MLSD, end the
// request, as does a 229 reply with no port in it. Falling back to LIST sets up a new data
// connection but repeats neither TYPE nor CWD. Ports in PASV and PORT are two bytes: 4,2 is 4 *
// 256 + 2 = 1026, and 4,1 is 1025.
const RefreshCase kCases[] = {
    {"PassiveList",
     {kEpsv, kTypeOk, kCwdOk, kOpening, kSent},
     {"EPSV", "<data-connect 6446>", "TYPE A", "CWD /pub", "LIST", "<open-data>", "<await>"},
     true,
     {0, 0}},
    {"EpsvRefusedThenPasv",
     {{500, "EPSV?\r\n"},
      {227, "Entering Passive Mode (10,0,0,1,4,2)\r\n"},
      kTypeOk,
      kCwdOk,
      kOpening,
      kSent},
     {"EPSV", "PASV", "<data-connect 1026>", "TYPE A", "CWD /pub", "LIST", "<open-data>",
      "<await>"},
     true,
     {0, 0}},
    {"EpsvBusyIsAnError", {{421, "Busy\r\n"}}, {"EPSV"}, false, {ErrorRefused, IDS_PORT_REFUSED}},
    {"NoPassiveAtAll",
     {{502, "EPSV?\r\n"},
      {502, "PASV?\r\n"},
      {200, "PORT OK\r\n"},
      kTypeOk,
      kCwdOk,
      kOpening,
      kSent},
     {"EPSV", "PASV", "<listen>", "PORT 127,0,0,1,4,1", "TYPE A", "CWD /pub", "LIST", "<open-data>",
      "<await>"},
     true,
     {0, 0}},
    {"UnreadableEpsvReply",
     {{229, "Extended Passive Mode\r\n"}},
     {"EPSV"},
     false,
     {ErrorRefused, IDS_PORT_REFUSED}},
    {"Active",
     {{200, "PORT OK\r\n"}, kTypeOk, kCwdOk, kOpening, kSent},
     {"<listen>", "PORT 127,0,0,1,4,1", "TYPE A", "CWD /pub", "LIST", "<open-data>", "<await>"},
     true,
     {0, 0},
     false,
     DataMode::Active},
    {"PortRefused",
     {{500, "PORT?\r\n"}},
     {"<listen>", "PORT 127,0,0,1,4,1"},
     false,
     {ErrorRefused, IDS_PORT_REFUSED},
     false,
     DataMode::Active},
    {"DataPortUnreachable",
     {kEpsv},
     {"EPSV", "<data-connect 6446>"},
     false,
     {ErrorLocal, SocketErrorMessage(SOCKERR_CONNREFUSED)},
     false,
     DataMode::Passive,
     SOCKERR_CONNREFUSED},
    {"FolderMissing",
     {kEpsv, kTypeOk, {550, "No such folder\r\n"}},
     {"EPSV", "<data-connect 6446>", "TYPE A", "CWD /pub"},
     false,
     {ErrorRefused, IDS_DIRECTORY_NOT_FOUND}},
    {"Mlsd",
     {kEpsv, kTypeOk, kCwdOk, kOpening, kSent},
     {"EPSV", "<data-connect 6446>", "TYPE A", "CWD /pub", "MLSD", "<open-data>", "<await>"},
     true,
     {0, 0},
     true},
    {"MlsdUnknownFallsBackToList",
     {kEpsv, kTypeOk, kCwdOk, {500, "MLSD?\r\n"}, kEpsv, kOpening, kSent},
     {"EPSV", "<data-connect 6446>", "TYPE A", "CWD /pub", "MLSD", "EPSV", "<data-connect 6446>",
      "LIST", "<open-data>", "<await>"},
     true,
     {0, 0},
     true},
    {"MlsdBusyIsAnError",
     {kEpsv, kTypeOk, kCwdOk, {425, "No data\r\n"}},
     {"EPSV", "<data-connect 6446>", "TYPE A", "CWD /pub", "MLSD"},
     false,
     {ErrorRefused, IDS_LIST_REFUSED},
     true},
    {"ListRefused",
     {kEpsv, kTypeOk, kCwdOk, {450, "Busy\r\n"}},
     {"EPSV", "<data-connect 6446>", "TYPE A", "CWD /pub", "LIST"},
     false,
     {ErrorRefused, IDS_LIST_REFUSED}},
    {"ListingAborted",
     {kEpsv, kTypeOk, kCwdOk, kOpening, {426, "Aborted\r\n"}},
     {"EPSV", "<data-connect 6446>", "TYPE A", "CWD /pub", "LIST", "<open-data>", "<await>"},
     false,
     {ErrorRefused, IDS_LIST_ABORTED}},
    {"DataBreaks",
     {kEpsv, kTypeOk, kCwdOk, kOpening, kSent},
     {"EPSV", "<data-connect 6446>", "TYPE A", "CWD /pub", "LIST", "<open-data>", "<await>"},
     false,
     {ErrorLocal, SocketErrorMessage(SOCKERR_CONNRESET)},
     false,
     DataMode::Passive,
     0,
     std::nullopt,
     SOCKERR_CONNRESET},
    // A cancel is not reported with its socket error: the final reply says the listing broke.
    {"Cancelled",
     {kEpsv, kTypeOk, kCwdOk, kOpening, kSent},
     {"EPSV", "<data-connect 6446>", "TYPE A", "CWD /pub", "LIST", "<open-data>", "<await>"},
     false,
     {ErrorRefused, IDS_LIST_ABORTED},
     false,
     DataMode::Passive,
     0,
     std::nullopt,
     SOCKERR_INTR},
    // A listen that fails records its own socket error, never one left from earlier.
    {"ListenFails",
     {},
     {"<listen>"},
     false,
     {ErrorConnection, SocketErrorMessage(SOCKERR_NOTSOCK)},
     false,
     DataMode::Active,
     0,
     std::pair<std::int32_t, int>{ErrorConnection, SOCKERR_NOTSOCK}},
};

class Refreshes : public testing::TestWithParam<RefreshCase> {};

// Runs each case on a new connection state, so a refusal remembered in one case cannot change the
// commands of the next.
TEST_P(Refreshes, SetUpTheDataConnectionAndList) {
    const RefreshCase& c = GetParam();
    CRecordingOperationHost host;
    FtpConnectionState connection;
    connection.features.mlsd = c.mlsd;
    FtpDataSettings settings;
    settings.dataMode = c.mode;
    // The path ends in a slash, yet the expected command is "CWD /pub": the operation drops it.
    CRefreshOperation refresh(host, connection, settings, "/pub/");
    OperationScript script;
    script.replies = c.replies;
    script.dataConnectError = c.dataConnectError;
    script.listenFailure = c.listenFailure;
    script.dataError = c.dataError;
    // Every case gets the same line, including those that fail before the data is opened and never
    // read it.
    script.data = {"-rw-r--r-- 1 ftp ftp 12 Jan 01 2020 a.txt\r\n"};
    const OperationRun run = RunScript(refresh, script);
    // The whole list is compared, so an extra, missing or reordered command fails the case even
    // when the result is right.
    EXPECT_EQ(run.steps, c.steps);
    EXPECT_EQ(run.done, c.done);
    EXPECT_EQ(FirstError(refresh), c.error);
}

INSTANTIATE_TEST_SUITE_P(Cases, Refreshes, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Two operations share one FtpConnectionState. The first meets a refusal of EPSV, PASV and MLSD,
// and the second must go straight to PORT and LIST.
TEST(Refresh, WhatTheServerRefusedIsKeptForTheConnection) {
    CRecordingOperationHost host;
    FtpConnectionState connection;
    connection.features.mlsd = true;
    FtpDataSettings settings;
    CRefreshOperation first(host, connection, settings, "/");
    OperationScript script;
    // The second PORT reply belongs to the fall-back from MLSD: LIST needs a new data connection,
    // and as both passive commands were refused by then, it is set up with PORT at once.
    script.replies = {{500, "EPSV?\r\n"}, {500, "PASV?\r\n"}, {200, "PORT\r\n"}, kTypeOk, kCwdOk,
                      {502, "MLSD?\r\n"}, {200, "PORT\r\n"},  kOpening,          kSent};
    ASSERT_TRUE(RunScript(first, script).done);
    EXPECT_TRUE(connection.epsvRefused);
    EXPECT_TRUE(connection.passiveRefused);
    EXPECT_TRUE(connection.mlsdRefused);

    // The next listing on the connection asks for none of them again.
    CRefreshOperation second(host, connection, settings, "/");
    // Five replies are enough only if no refused command is sent again. features.mlsd is still
    // true here, so it is mlsdRefused that selects LIST.
    script.replies = {{200, "PORT\r\n"}, kTypeOk, kCwdOk, kOpening, kSent};
    const OperationRun run = RunScript(second, script);
    // The root keeps its slash in CWD, unlike the "/pub/" of the cases above.
    EXPECT_EQ(run.steps, (Steps{"<listen>", "PORT 127,0,0,1,4,1", "TYPE A", "CWD /", "LIST",
                                "<open-data>", "<await>"}));
}

// Follows one listing through all its outputs: the folder message from the CWD reply, the posted
// entries, the coloured log and the status changes.
TEST(Refresh, PostsEntriesAndKeepsTheFolderMessage) {
    CRecordingOperationHost host;
    FtpConnectionState connection;
    FtpDataSettings settings;
    CRefreshOperation refresh(host, connection, settings, "/pub");
    OperationScript script;
    script.replies = {
        kEpsv, kTypeOk, {250, "Read me first\r\nSecond line\r\nOK\r\n"}, kOpening, kSent};
    // Split mid-line, a line the parser does not know, and a last line without its end.
    script.data = {"total 2\r\ndrwxr-xr-x 2 ftp ftp 4096 Jan 01 2020 sub\r\n-rw-r--r-- 1 ftp ",
                   "ftp 12 Jan 01 2020 a.txt\r\nnonsense\r\n",
                   "lrwxrwxrwx 1 ftp ftp 3 Jan 01 2020 l -> a.txt"};
    ASSERT_TRUE(RunScript(refresh, script).done);
    // The last line of the CWD reply, "OK", is not part of the folder's message; the lines before
    // it are kept with their line ends.
    EXPECT_EQ(refresh.FolderMessage(), "Read me first\r\nSecond line\r\n");
    // Five lines give three entries: "total 2" and "nonsense" post nothing, and neither of them
    // stops the listing.
    ASSERT_EQ(host.posted.size(), 3u);
    EXPECT_EQ(host.posted[0].arg2, "sub");
    EXPECT_EQ(host.posted[0].entry->type, 'd');
    EXPECT_EQ(host.posted[1].arg2, "a.txt");
    // This line arrived in two pieces, cut just before its second "ftp"; the size is right only if
    // they were joined first.
    EXPECT_EQ(host.posted[1].entry->size, 12);
    EXPECT_EQ(host.posted[2].arg2, "l");
    // For a link, arg2 is the name before the arrow and arg3 the target after it.
    EXPECT_EQ(host.posted[2].arg3, "a.txt");
    // The first line is black whatever it is; a line not understood later is red.
    std::vector<std::uint32_t> colours;
    // The log is searched for just these two lines, and the colours are collected in the order in
    // which they were logged.
    for (const auto& [colour, text] : host.log)
        if (text == "total 2" || text == "nonsense")
            colours.push_back(colour);
    EXPECT_EQ(colours, (std::vector<std::uint32_t>{LOG_SERVER, LOG_FAILURE}));
    EXPECT_EQ(host.statuses,
              (std::vector<std::int32_t>{COMMS_REFRESHING, COMMS_REFRESHING, COMMS_WAITING_ACK}));
}

// A long listing goes in a few large batches, its entries in the listing's order; what was
// read before the data broke still goes, ahead of the request's end.
TEST(Refresh, PostsEntriesInBatchesInTheirOrder) {
    // The batches member holds the expected number of entries in each batch, in posting order.
    struct Case {
        const char* what;
        int lines;
        int dataError;
        std::vector<std::size_t> batches;
    };
    // A batch is sent at 2048 entries and the rest at the end: 5000 is 2048 + 2048 + 904, and 3000
    // is 2048 + 952. The broken case must send its 952 as well, although the request fails.
    for (const Case& c : {Case{"whole", 5000, 0, {2048, 2048, 904}},
                          Case{"broken", 3000, SOCKERR_CONNRESET, {2048, 952}}}) {
        CRecordingOperationHost host;
        FtpConnectionState connection;
        FtpDataSettings settings;
        settings.listingBatchAge = std::chrono::hours(1); // the batches' size alone counts here
        CRefreshOperation refresh(host, connection, settings, "/");
        OperationScript script;
        // The 426 is meant for the broken case; the whole one replaces it with the normal final
        // reply.
        script.replies = {kEpsv, kTypeOk, kCwdOk, kOpening, {426, "Broken\r\n"}};
        if (c.dataError == 0)
            script.replies.back() = kSent;
        script.dataError = c.dataError;
        // Pieces that end mid-line, as a socket gives them.
        std::string data;
        // The index is both the size and part of the name, so a lost, doubled or swapped entry
        // shows up in the comparison below.
        for (int i = 0; i < c.lines; ++i)
            data += "-rw-r--r-- 1 ftp ftp " + std::to_string(i) + " Jan 01 2020 f" +
                    std::to_string(i) + "\r\n";
        // substr shortens the last piece to what is left, so the length need not be a multiple of
        // 1000.
        for (std::size_t at = 0; at < data.size(); at += 1000)
            script.data.push_back(data.substr(at, 1000));
        const OperationRun run = RunScript(refresh, script);
        EXPECT_EQ(run.done, c.dataError == 0) << c.what;
        EXPECT_EQ(host.batches, c.batches) << c.what;
        // Asserted, not just expected, because the loop below indexes posted up to this count.
        ASSERT_EQ(host.posted.size(), static_cast<std::size_t>(c.lines)) << c.what;
        for (int i = 0; i < c.lines; ++i) {
            ASSERT_EQ(host.posted[i].arg2, "f" + std::to_string(i)) << c.what;
            ASSERT_EQ(host.posted[i].entry->size, i) << c.what;
        }
        // Once the request has ended, well or badly, no entries may still be held back.
        EXPECT_FALSE(refresh.HeldUntil()) << c.what;
    }
}

// Each row breaks one limit and stays well within the other: three lines where two are allowed,
// then 16 characters where a line may have 8. The second has no line end, so the length limit must
// also apply to a line that is still incomplete.
TEST(Refresh, StopsAListingPastItsBounds) {
    struct Bound {
        std::size_t lines;
        std::size_t lineLength;
        std::string data;
    };
    for (const Bound& b : {Bound{2, 1024, "a\r\nb\r\nc\r\n"}, Bound{100, 8, "a-very-long-line"}}) {
        CRecordingOperationHost host;
        FtpConnectionState connection;
        FtpDataSettings settings;
        settings.maxListingLines = b.lines;
        settings.maxListingLine = b.lineLength;
        CRefreshOperation refresh(host, connection, settings, "/");
        OperationScript script;
        script.replies = {kEpsv, kTypeOk, kCwdOk, kOpening, kSent};
        script.data = {b.data};
        const OperationRun run = RunScript(refresh, script);
        EXPECT_FALSE(run.done) << b.data;
        // The server's final reply is a success, yet the request fails with the local error: the
        // bound that was passed decides the result.
        EXPECT_EQ(FirstError(refresh), Error(ErrorLocal, IDS_LISTING_TOO_LONG)) << b.data;
        // The final reply is still read: the connection stays usable.
        EXPECT_EQ(run.steps.back(), "<await>");
    }
}

} // namespace
