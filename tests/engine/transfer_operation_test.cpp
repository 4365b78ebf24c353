// Retrieves and sends against scripted replies, with no socket but with real local files:
// TYPE and REST, the data into the partial file or to the window, the restart offset a broken
// transfer keeps, and the final reply that alone completes a transfer.

#include <gtest/gtest.h>

#include "engine/ftp/retrieve_operation.h"
#include "engine/ftp/send_operation.h"
#include "engine/partial_file.h"
#include "net/socket_errors.h"
#include "tests/support/file_bytes.h"
#include "tests/support/operation_script.h"
#include "tests/support/temp_dir.h"

namespace {

using Steps = std::vector<std::string>;
using Error = std::pair<std::int32_t, std::int32_t>;
using Reply = OperationScript::Reply;

// The port between the bars is the one the rows expect in the "<data-connect 6446>" step, so the
// two must change together.
const Reply kEpsv{229, "Entering Extended Passive Mode (|||6446|)\r\n"};
const Reply kTypeOk{200, "Type set\r\n"};
const Reply kRestOk{350, "Restarting\r\n"};
const Reply kOpening{150, "Opening\r\n"};
const Reply kComplete{226, "Complete\r\n"};

// Steps mix the commands sent with bracketed marks for what the operation asks for besides
// commands. Replies are used up in order by the commands, and the last one in a full transfer
// answers "<await>": Binary has four, for EPSV, TYPE, RETR and the final wait.
struct RetrieveCase {
    const char* name;
    TransferRecord record;
    std::vector<Reply> replies;
    // Pieces as they arrive on the data connection. Their borders matter: the ASCII row splits a
    // CR LF between two pieces and must still get one line feed.
    std::vector<std::string> data;
    // The socket error that ends the data after the pieces above, or 0 when the data ends
    // normally.
    int dataError;
    Steps steps;
    bool done;
    Error error;
    // An offset of -1 means that no restart is offered, while 0 means that nothing was kept to
    // restart from.
    std::int64_t restartAfter; // the record's restart offset afterwards
    // When empty, no partial file is made before the run.
    std::string existing;      // the partial file's bytes before the retrieve
    std::string expected;      // the target's bytes afterwards (empty: not made)
};

// Exactly one kilobyte, the unit in which restart offsets are kept, so a row can place its data
// just on or just past a border.
const std::string kKilo(1024, 'k');

// A failed binary row keeps its byte count rounded down to whole kilobytes: 1024 + 5 bytes give
// 1024 in Broken, and 2049 bytes of the listed 3000 give 2048 in ShorterThanListed. Resumed starts
// with 1031 bytes in the partial file, drops the seven past the offset and appends "tail". A
// refused REST turns the offset to -1, so the same restart is not offered again.
const RetrieveCase kRetrieves[] = {
    {"Binary",
     {},
     {kEpsv, kTypeOk, kOpening, kComplete},
     {"abc", "def"},
     0,
     {"EPSV", "<data-connect 6446>", "TYPE I", "RETR /pub/f.bin", "<open-data>", "<await>"},
     true,
     {0, 0},
     0,
     "",
     "abcdef"},
    {"AsciiGetsLocalLineEnds",
     {.type = 'A'},
     {kEpsv, kTypeOk, kOpening, kComplete},
     {"one\r", "\ntwo\r\n"},
     0,
     {"EPSV", "<data-connect 6446>", "TYPE A", "RETR /pub/f.bin", "<open-data>", "<await>"},
     true,
     {0, 0},
     0,
     "",
     "one\ntwo\n"},
    {"Resumed",
     {.restartOffset = 1024, .milliseconds = 5},
     {kEpsv, kTypeOk, kRestOk, kOpening, kComplete},
     {"tail"},
     0,
     {"EPSV", "<data-connect 6446>", "TYPE I", "REST 1024", "RETR /pub/f.bin", "<open-data>",
      "<await>"},
     true,
     {0, 0},
     1024,
     kKilo + "cut off",
     kKilo + "tail"},
    {"RestartRefused",
     {.restartOffset = 1024},
     {kEpsv, kTypeOk, {502, "No REST\r\n"}},
     {},
     0,
     {"EPSV", "<data-connect 6446>", "TYPE I", "REST 1024"},
     false,
     {ErrorRefused, IDS_TRANSFER_REFUSED},
     -1,
     kKilo,
     ""},
    {"TypeRefused",
     {},
     {kEpsv, {504, "No\r\n"}},
     {},
     0,
     {"EPSV", "<data-connect 6446>", "TYPE I"},
     false,
     {ErrorRefused, IDS_TYPE_REFUSED},
     0,
     "",
     ""},
    {"FileMissing",
     {},
     {kEpsv, kTypeOk, {550, "No such file\r\n"}},
     {},
     0,
     {"EPSV", "<data-connect 6446>", "TYPE I", "RETR /pub/f.bin"},
     false,
     {ErrorRefused, IDS_TRANSFER_REFUSED},
     0,
     "",
     ""},
    // Data that broke keeps its last whole kilobyte to restart from.
    {"Broken",
     {},
     {kEpsv, kTypeOk, kOpening, {426, "Broken\r\n"}},
     {kKilo, "12345"},
     SOCKERR_CONNRESET,
     {"EPSV", "<data-connect 6446>", "TYPE I", "RETR /pub/f.bin", "<open-data>", "<await>"},
     false,
     {ErrorLocal, SocketErrorMessage(SOCKERR_CONNRESET)},
     1024,
     "",
     ""},
    // All the data came, but the server did not confirm it: the file is not complete.
    {"Unconfirmed",
     {},
     {kEpsv, kTypeOk, kOpening, {451, "Local error\r\n"}},
     {kKilo + "xy"},
     0,
     {"EPSV", "<data-connect 6446>", "TYPE I", "RETR /pub/f.bin", "<open-data>", "<await>"},
     false,
     {ErrorRefused, IDS_RETRIEVE_ABORTED},
     1024,
     "",
     ""},
    {"ConnectionLostBeforeTheFinalReply",
     {},
     {kEpsv, kTypeOk, kOpening, {-1, ""}},
     {kKilo},
     0,
     {"EPSV", "<data-connect 6446>", "TYPE I", "RETR /pub/f.bin", "<open-data>", "<await>"},
     false,
     {ErrorConnection, IDS_TRANSFER_INCOMPLETE},
     1024,
     "",
     ""},
    {"ShorterThanListed",
     {.expectedSize = 3000, .sizeKnown = true},
     {kEpsv, kTypeOk, kOpening, kComplete},
     {kKilo + kKilo + "x"},
     0,
     {"EPSV", "<data-connect 6446>", "TYPE I", "RETR /pub/f.bin", "<open-data>", "<await>"},
     false,
     {ErrorRefused, IDS_TRANSFER_INCOMPLETE},
     2048,
     "",
     ""},
    // An ASCII transfer is never offered for restart.
    {"AsciiBroken",
     {.type = 'A'},
     {kEpsv, kTypeOk, kOpening, {426, "Broken\r\n"}},
     {kKilo},
     SOCKERR_CONNRESET,
     {"EPSV", "<data-connect 6446>", "TYPE A", "RETR /pub/f.bin", "<open-data>", "<await>"},
     false,
     {ErrorLocal, SocketErrorMessage(SOCKERR_CONNRESET)},
     -1,
     "",
     ""},
};

class Retrieves : public testing::TestWithParam<RetrieveCase> {};

// Runs one row with a real partial file and target in a temporary folder, then checks the
// dialogue, the error, the record and the target.
TEST_P(Retrieves, WriteThePartialFileAndCompleteOnlyWhenConfirmed) {
    const RetrieveCase& c = GetParam();
    CTempDir dir;
    const std::string target = dir.File("f.bin");
    // What an earlier attempt left must be on disk before the operation runs, since a resumed
    // retrieve continues that file.
    if (!c.existing.empty())
        WriteFile(PartialFilePath(target), c.existing);
    // The operation changes the record through its pointer, so it gets a copy and the constant
    // table stays as it is.
    TransferRecord record = c.record;
    CRecordingOperationHost host;
    FtpConnectionState connection;
    FtpDataSettings settings;
    settings.fileBuffer = 7; // several reads for each piece
    CRetrieveOperation retrieve(host, connection, settings, &record, "/pub/f.bin", target);
    OperationScript script;
    script.replies = c.replies;
    script.data = c.data;
    script.dataError = c.dataError;
    const OperationRun run = RunScript(retrieve, script);
    EXPECT_EQ(run.steps, c.steps);
    EXPECT_EQ(run.done, c.done);
    EXPECT_EQ(FirstError(retrieve), c.error);
    // Read from the local copy that the operation was given, after the run has updated it.
    EXPECT_EQ(record.restartOffset, c.restartAfter);
    EXPECT_EQ(ReadFile(target), c.expected);
    // The bytes alone cannot tell a missing target from an empty one, so its existence is checked
    // as well. Each failing row expects no target at all.
    EXPECT_EQ(std::filesystem::exists(target), !c.expected.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, Retrieves, testing::ValuesIn(kRetrieves),
                         [](const auto& info) { return std::string(info.param.name); });

// The partial file of a target belongs to one transfer at a time. While another one has it open, a
// retrieve to the same target must fail before its first command.
TEST(Retrieve, AnotherTransfersTargetIsLeftAlone) {
    CTempDir dir;
    const std::string target = dir.File("f.bin");
    CPartialFile other;
    // Asserted, because without the other holder the rest would prove nothing. The object must
    // also stay in scope until the run is over, as it is what keeps the target taken.
    ASSERT_EQ(other.Open(target, true), CPartialFile::OpenResult::Open);
    CRecordingOperationHost host;
    FtpConnectionState connection;
    FtpDataSettings settings;
    TransferRecord record;
    CRetrieveOperation retrieve(host, connection, settings, &record, "/f.bin", target);
    // An empty script has no reply to give, in keeping with the expectation that no command is
    // sent.
    const OperationRun run = RunScript(retrieve, {});
    EXPECT_TRUE(run.steps.empty()); // nothing goes to the server
    EXPECT_EQ(FirstError(retrieve), Error(ErrorLocal, IDS_ERROR_CREATING_FILE));
}

// Data for the window is gathered into whole kilobytes whatever the size of the arriving pieces,
// and the remainder follows at the end.
TEST(Retrieve, ToTheWindowInWholeKilobytes) {
    CRecordingOperationHost host;
    FtpConnectionState connection;
    FtpDataSettings settings;
    TransferRecord record{.toWindow = true};
    // The local path is empty, since a retrieve to the window has no target file.
    CRetrieveOperation retrieve(host, connection, settings, &record, "/readme", "");
    OperationScript script;
    script.replies = {kEpsv, kTypeOk, kOpening, kComplete};
    // The pieces add up to 1000 + 1100 + 3 = 2103 bytes. No border between them falls on a
    // kilobyte, so posting them as they come would fail the size check below.
    script.data = {std::string(1000, 'a'), std::string(1100, 'b'), "end"};
    ASSERT_TRUE(RunScript(retrieve, script).done);
    std::vector<std::size_t> sizes;
    std::string shown;
    for (const auto& posted : host.posted) {
        EXPECT_EQ(posted.kind, MsgDataChunk);
        EXPECT_TRUE(posted.transfer);
        sizes.push_back(posted.arg2.size());
        shown += posted.arg2;
    }
    // Two whole kilobytes go together as 2048 bytes, and 2103 - 2048 leaves 55 for the last piece.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{2048, 55}));
    // The sizes alone would miss bytes lost or swapped where one piece is cut and joined to the
    // next.
    EXPECT_EQ(shown, std::string(1000, 'a') + std::string(1100, 'b') + "end");
    EXPECT_TRUE(host.displays.empty()); // the transfer display is for files
}

// A row for sending the fixed local file of the test below. A full run has one step more than a
// retrieve, "<end-data>", which must come before "<await>": the end of the data tells the server
// that the file is complete, and only then can it confirm it.
struct SendCase {
    const char* name;
    TransferRecord record;
    std::vector<Reply> replies;
    // Zero in each row of this table; a send whose data connection fails has a test of its own
    // further down.
    int dataError;
    Steps steps;
    bool done;
    Error error;
    // The bytes given to the data connection, after any line end conversion and without what a
    // restart skips.
    std::string sent;
    std::int64_t restartAfter;
};

// The local file is "one\ntwo\n" in each row. Resumed starts at offset 4, just past the first
// line, so only "two\n" goes out. Unconfirmed sends all 8 bytes but keeps offset 0, as they do not
// fill one kilobyte.
const SendCase kSends[] = {
    {"Binary",
     {.direction = TransferDirection::Send},
     {kEpsv, kTypeOk, kOpening, kComplete},
     0,
     {"EPSV", "<data-connect 6446>", "TYPE I", "STOR up.txt", "<open-data>", "<end-data>",
      "<await>"},
     true,
     {0, 0},
     "one\ntwo\n",
     0},
    {"AsciiGetsWireLineEnds",
     {.direction = TransferDirection::Send, .type = 'A'},
     {kEpsv, kTypeOk, kOpening, kComplete},
     0,
     {"EPSV", "<data-connect 6446>", "TYPE A", "STOR up.txt", "<open-data>", "<end-data>",
      "<await>"},
     true,
     {0, 0},
     "one\r\ntwo\r\n",
     0},
    {"Resumed",
     {.direction = TransferDirection::Send, .restartOffset = 4},
     {kEpsv, kTypeOk, kRestOk, kOpening, kComplete},
     0,
     {"EPSV", "<data-connect 6446>", "TYPE I", "REST 4", "STOR up.txt", "<open-data>", "<end-data>",
      "<await>"},
     true,
     {0, 0},
     "two\n",
     4},
    {"Refused",
     {.direction = TransferDirection::Send},
     {kEpsv, kTypeOk, {553, "No\r\n"}},
     0,
     {"EPSV", "<data-connect 6446>", "TYPE I", "STOR up.txt"},
     false,
     {ErrorRefused, IDS_TRANSFER_REFUSED},
     "",
     0},
    {"Unconfirmed",
     {.direction = TransferDirection::Send},
     {kEpsv, kTypeOk, kOpening, {452, "Disk full\r\n"}},
     0,
     {"EPSV", "<data-connect 6446>", "TYPE I", "STOR up.txt", "<open-data>", "<end-data>",
      "<await>"},
     false,
     {ErrorRefused, IDS_SEND_ABORTED},
     "one\ntwo\n",
     0},
};

class Sends : public testing::TestWithParam<SendCase> {};

// Sends the same small file under each row's record and replies, then compares the dialogue, the
// bytes sent and the record.
TEST_P(Sends, SendTheLocalFile) {
    const SendCase& c = GetParam();
    CTempDir dir;
    const std::string local = dir.File("up.txt");
    WriteFile(local, "one\ntwo\n");
    TransferRecord record = c.record;
    CRecordingOperationHost host;
    FtpConnectionState connection;
    FtpDataSettings settings;
    // With three bytes to a piece the file is read as "one", "\ntw" and "o\n", so the ASCII row
    // must also convert a line feed that starts a piece.
    settings.fileBuffer = 3;
    CSendOperation send(host, connection, settings, &record, "up.txt", local);
    OperationScript script;
    script.replies = c.replies;
    script.dataError = c.dataError;
    const OperationRun run = RunScript(send, script);
    EXPECT_EQ(run.steps, c.steps);
    EXPECT_EQ(run.done, c.done);
    EXPECT_EQ(FirstError(send), c.error);
    EXPECT_EQ(run.sent, c.sent);
    EXPECT_EQ(record.restartOffset, c.restartAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, Sends, testing::ValuesIn(kSends),
                         [](const auto& info) { return std::string(info.param.name); });

// The local file is opened only after the server has accepted STOR. The operation must then still
// take the final reply, or that reply would be left to answer the next command.
TEST(Send, AMissingLocalFileIsReportedAfterTheServerTookTheCommand) {
    CTempDir dir;
    CRecordingOperationHost host;
    FtpConnectionState connection;
    FtpDataSettings settings;
    TransferRecord record{.direction = TransferDirection::Send};
    CSendOperation send(host, connection, settings, &record, "up.txt", dir.File("missing"));
    OperationScript script;
    // The server even confirms an empty file here, and the send must fail all the same.
    script.replies = {kEpsv, kTypeOk, kOpening, {226, "Empty file kept\r\n"}};
    const OperationRun run = RunScript(send, script);
    EXPECT_FALSE(run.done);
    EXPECT_EQ(FirstError(send), Error(ErrorLocal, IDS_ERROR_CREATING_FILE));
    // The last step is the wait for the final reply, which shows that the dialogue was finished in
    // spite of the local error.
    EXPECT_EQ(run.steps.back(), "<await>");
}

// Of a send that breaks, only the whole kilobytes of what went out count for a restart.
TEST(Send, ABrokenSendKeepsItsRestartOffset) {
    CTempDir dir;
    const std::string local = dir.File("up.bin");
    WriteFile(local, Pattern(3000));
    CRecordingOperationHost host;
    FtpConnectionState connection;
    FtpDataSettings settings;
    // Cuts the 3000 bytes into two pieces of 1500, so that the first one goes out and the second
    // one meets the error.
    settings.fileBuffer = 1500;
    TransferRecord record{.direction = TransferDirection::Send};
    CSendOperation send(host, connection, settings, &record, "up.bin", local);
    OperationScript script;
    script.replies = {kEpsv, kTypeOk, kOpening, {426, "Broken\r\n"}};
    script.dataError = SOCKERR_CONNRESET; // the second piece fails
    const OperationRun run = RunScript(send, script);
    EXPECT_FALSE(run.done);
    EXPECT_EQ(run.sent, Pattern(1500));
    // 1500 bytes hold one whole kilobyte, so a restart sends the last 476 of them again.
    EXPECT_EQ(record.restartOffset, 1024);
    // Progress is reported for the piece that went out and not for the one that failed.
    EXPECT_EQ(host.progress, std::vector<std::uint64_t>{1500});
}

} // namespace
