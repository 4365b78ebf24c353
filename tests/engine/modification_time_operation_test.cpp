// The modification time of a remote file: scripted replies with no socket, then the real
// servers' own answers.

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

#include "engine/ftp/modification_time_operation.h"
#include "tests/support/comms_session.h"
#include "tests/support/ftp_test_servers.h"
#include "tests/support/operation_script.h"

namespace {

using Error = std::pair<std::int32_t, std::int32_t>;

// One server reply and what the operation must make of it. The name becomes part of the test's
// name, so it has to be unique and made of letters and digits.
struct TimeCase {
    const char* name;
    OperationScript::Reply reply;
    std::optional<std::int64_t> time; // milliseconds since 1970 UTC
    Error error;
};

const TimeCase kCases[] = {
    {"Epoch", {213, "19700101000000\r\n"}, 0, {0, 0}},
    {"Seconds", {213, "20260102030405\r\n"}, 1767323045000, {0, 0}},
    {"Milliseconds", {213, "20260102030405.123\r\n"}, 1767323045123, {0, 0}},
    {"ShortFraction", {213, "20260102030405.5\r\n"}, 1767323045500, {0, 0}},
    {"LongFraction", {213, "20260102030405.123456\r\n"}, 1767323045123, {0, 0}},
    {"LeapDay", {213, "20240229235959\r\n"}, 1709251199000, {0, 0}},
    {"FileMissing",
     {550, "No such file\r\n"},
     std::nullopt,
     {ErrorRefused, IDS_MODIFICATION_TIME_REFUSED}},
    {"NotAFile",
     {550, "Is a folder\r\n"},
     std::nullopt,
     {ErrorRefused, IDS_MODIFICATION_TIME_REFUSED}},
    {"NoDate", {213, "yesterday\r\n"}, std::nullopt, {ErrorRefused, IDS_MODIFICATION_TIME_REFUSED}},
    {"TooFewDigits",
     {213, "2026010203040\r\n"},
     std::nullopt,
     {ErrorRefused, IDS_MODIFICATION_TIME_REFUSED}},
    {"TooManyDigits",
     {213, "202601020304050\r\n"},
     std::nullopt,
     {ErrorRefused, IDS_MODIFICATION_TIME_REFUSED}},
    {"NoSuchDay",
     {213, "20250229120000\r\n"},
     std::nullopt,
     {ErrorRefused, IDS_MODIFICATION_TIME_REFUSED}},
    {"NoSuchHour",
     {213, "20260102250000\r\n"},
     std::nullopt,
     {ErrorRefused, IDS_MODIFICATION_TIME_REFUSED}},
    {"OtherSuccessCode",
     {250, "20260102030405\r\n"},
     std::nullopt,
     {ErrorRefused, IDS_MODIFICATION_TIME_REFUSED}},
    {"ConnectionLost", {-1, ""}, std::nullopt, {ErrorConnection, IDS_SOCK_CONN_RESET}},
};

class ModificationTimes : public testing::TestWithParam<TimeCase> {};

// Runs the operation against a single reply, so it has to finish, with a time or an error, after
// one command.
TEST_P(ModificationTimes, ReadTheServersTimeInUtc) {
    const TimeCase& c = GetParam();
    CRecordingOperationHost host;
    CModificationTimeOperation operation(host, "/pub/my file.txt");
    OperationScript script;
    script.replies = {c.reply};
    const OperationRun run = RunScript(operation, script);
    // The blank in the path goes out as it is, without quotes or escapes.
    EXPECT_EQ(run.steps, std::vector<std::string>{"MDTM /pub/my file.txt"});
    EXPECT_EQ(run.done, c.time.has_value());
    // Compares optionals, so a failed case must leave no time at all; a 0 would not do, because 0
    // is the valid answer of the Epoch case.
    EXPECT_EQ(operation.Time(), c.time);
    EXPECT_EQ(FirstError(operation), c.error);
    // A refusal keeps the server's words for the message.
    if (c.error.first == ErrorRefused) {
        // This also covers replies that came with code 213 but an unreadable date. The text is
        // compared with its line end still on.
        EXPECT_EQ(operation.Errors().front().serverText, c.reply.text);
    }
}

// The generator passes the row's own name on, so a failure is listed by case and not by index.
INSTANTIATE_TEST_SUITE_P(Cases, ModificationTimes, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each row pairs a check that tells why the server cannot run here with a function that starts it.
const ServerKind kServers[] = {
    {"vsftpd", &CVsftpdServer::Unavailable,
     [] { return std::unique_ptr<CFtpTestServer>(new CVsftpdServer()); }},
    {"pyftpdlib", &CPyftpdlibServer::Unavailable,
     [] { return std::unique_ptr<CFtpTestServer>(new CPyftpdlibServer()); }},
};

class ModificationTimeRealServer : public testing::TestWithParam<ServerKind> {};

TEST_P(ModificationTimeRealServer, ComesBackOnTheReply) {
    // An empty text means the server can be started; otherwise the reason is shown with the
    // skipped test.
    if (const std::string why = GetParam().unavailable(); !why.empty())
        GTEST_SKIP() << why;
    const std::unique_ptr<CFtpTestServer> server = GetParam().start();
    server->PutFile("/pub/dated.txt", "dated");
    // 2021-03-04 05:06:07 UTC on the server's disk.
    const timespec times[2] = {{1614834367, 0}, {1614834367, 0}};
    // Has to come after PutFile, since writing the file sets its modification time to the present.
    // The second element of times is the modification time, the first the access time.
    ASSERT_EQ(::utimensat(AT_FDCWD, server->LocalPath("/pub/dated.txt").c_str(), times, 0), 0);
    CCommsSession session;
    session.SetServer("127.0.0.1", server->User(),
                      server->Password().empty() ? "me@example.org" : server->Password(),
                      server->Port());
    CommMessage* reply = session.Run(MsgModificationTime, "", "/pub/dated.txt");
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(0, 0)) << session.LogWindow().Text();
    const std::vector<std::uint8_t>* time = reply->FindItem(ItemModificationTime);
    ASSERT_NE(time, nullptr);
    // The item holds the raw bytes of a 64-bit integer. Its size is asserted first because the
    // memcpy below reads exactly that many bytes, and copying avoids relying on the alignment of
    // the vector's data.
    ASSERT_EQ(time->size(), sizeof(std::int64_t));
    std::int64_t milliseconds = 0;
    std::memcpy(&milliseconds, time->data(), sizeof milliseconds);
    EXPECT_EQ(milliseconds, 1614834367000);
    CCommsSession::Done(reply);

    // Asked on the same session after a success: the refusal must carry the server's text and no
    // time item, so nothing of the first answer may reappear.
    reply = session.Run(MsgModificationTime, "", "/pub/missing.txt");
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(ErrorRefused, IDS_MODIFICATION_TIME_REFUSED));
    EXPECT_FALSE(reply->GetText(ItemServerReply).empty());
    EXPECT_EQ(reply->FindItem(ItemModificationTime), nullptr);
    CCommsSession::Done(reply);
}

INSTANTIATE_TEST_SUITE_P(Servers, ModificationTimeRealServer, testing::ValuesIn(kServers),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
