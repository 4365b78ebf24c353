// Servers that misbehave: each row is named after what the server does, and says what the user
// must see and what must become of the files. A scripted server plays the faults a real server
// will not produce on demand; real servers are killed half way.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

#include "common/string_table.h"
#include "engine/partial_file.h"
#include "tests/support/comms_session.h"
#include "tests/support/file_bytes.h"
#include "tests/support/ftp_test_servers.h"
#include "tests/support/scripted_ftp_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_certificates.h"
#include "tests/support/transfer_requests.h"

namespace {

// Differs from anything the servers send, so a retrieve that wrote to the destination too early
// would show.
constexpr const char* kOwnFile = "the user's own file";
// The size is chosen against the cuts below: 5000 bytes is half of it, and neither 5000 nor 10000
// is a multiple of 1024, so a restart offset can be told from a byte count.
const std::string kFile = Pattern(10000);

// A binary retrieve of /data, whose listed size is kFile's.
TransferRecord ListedRetrieve() {
    // The record carries 10000 as the listed size, and sizeKnown marks it as one to rely on. That
    // is what lets a short file be reported as "5000 bytes of 10000" even when the server confirms
    // it.
    TransferRecord record = RetrieveRecord('I', false, static_cast<std::int32_t>(kFile.size()));
    record.sizeKnown = true;
    return record;
}

// The server takes a retrieve of /data and starts it ("150").
CFtpScript RetrieveStarted() {
    // Stops before the data connection, so a row can hold here or go on to send data.
    return LoggedInScript().StartRetrieve('I', "RETR /data").Send("150 Sending\r\n");
}

// ... and sends the first 5000 bytes of the data, then ends the data connection as told.
CFtpScript HalfSent(DataEnd end = DataEnd::Close) {
    // Close ends the data as a finished file would end, so the client must find the loss by other
    // means. Hold leaves the connection open and silent, which only a timeout can end.
    return RetrieveStarted().AcceptPortAndSend(kFile, 5000, end);
}

// One fault and what must be left behind by it. The expected values are about the reply, the
// restart offset and the two local files, the user's own and the partial one.
struct RetrieveFault {
    const char* server; // what the server does
    // A function rather than a finished script, so the script is built when the test runs and not
    // with the table.
    std::function<CFtpScript()> script;
    std::int32_t error;       // the message id the user sees
    // Searched for with find, which finds "" at position 0 of any text.
    const char* detailHas;    // a text the message's details hold; "" for any
    // The offset is the received count rounded down to a multiple of 1024: 5000 bytes give 4 *
    // 1024 = 4096, and 10000 give 9 * 1024 = 9216. With no data it stays 0.
    std::int32_t restartAt;   // the restart offset kept
    // May be more than restartAt. The bytes past the offset stay in the file and are sent again on
    // a restart.
    std::size_t partialBytes; // what waits in the partial file
};

// Retrieves of /data into a folder where the user's own "data" already lies: none of these
// may touch it, and each keeps where to go on from.
const RetrieveFault kRetrieveFaults[] = {
    {"DiesHalfWayWithBothConnectionsClosed", [] { return HalfSent().Close(); },
     IDS_TRANSFER_INCOMPLETE, "never confirmed", 4096, 5000},
    {"ClosesTheDataEarlyThenStaysSilent", [] { return HalfSent().Hold(); }, IDS_TIMED_OUT,
     "the reply that confirms the transfer", 4096, 5000},
    {"ConfirmsAFileItCutShort", [] { return HalfSent().Send("226 Transfer complete\r\n"); },
     IDS_TRANSFER_INCOMPLETE, "5000 bytes of 10000", 4096, 5000},
    {"ClosesTheDataCleanlyThenAnswers426",
     [] { return HalfSent().Send("426 Connection closed; transfer aborted\r\n"); },
     IDS_RETRIEVE_ABORTED, "transfer aborted", 4096, 5000},
    {"StallsAfter150", [] { return RetrieveStarted().Hold(); }, IDS_TIMED_OUT,
     "the data connection", 0, 0},
    {"StallsInTheMiddleOfTheData", [] { return HalfSent(DataEnd::Hold); }, IDS_TIMED_OUT,
     "more data", 4096, 5000},
    {"ConfirmsWithAPreliminaryReply",
     [] { return RetrieveStarted().AcceptPortAndSend(kFile).Send("150 Still sending\r\n"); },
     IDS_RETRIEVE_ABORTED, "", 9216, kFile.size()},
};

class RetrieveFromAMisbehavingServer : public ::testing::TestWithParam<RetrieveFault> {};

// The user's file is put in place first, then the retrieve runs into the fault, and the reply and
// both files are checked afterwards.
TEST_P(RetrieveFromAMisbehavingServer, KeepsTheUsersFileAndWhereToRestart) {
    const RetrieveFault& fault = GetParam();
    CScriptedFtpServer server(fault.script());
    CTempDir dir;
    CCommsSession session;
    // Rows in which the server goes silent end only through this timeout, so one second keeps them
    // short.
    session.SetTimeout(1);
    // Active mode is needed because the script connects to the port the client names. In passive
    // mode the client would connect instead.
    session.SetServer("127.0.0.1", "user", "pw", server.Port(), DataMode::Active);
    const std::string local = dir.File("data");
    WriteFile(local, kOwnFile);

    session.PostTransfer(MsgRetrieve, 9, ListedRetrieve(), "/data", local);
    CommMessage* reply = session.NextReply();
    ASSERT_NE(reply, nullptr);
    // Only the message id is compared; the row does not say which kind of error goes with it.
    EXPECT_EQ(CCommsSession::Error(reply).second, fault.error) << session.LogWindow().Text();
    EXPECT_NE(reply->GetText(ItemServerReply).find(fault.detailHas), std::string::npos)
        << reply->GetText(ItemServerReply);
    EXPECT_EQ(reply->transfer->restartOffset, fault.restartAt);
    CCommsSession::Done(reply);
    EXPECT_EQ(ReadFile(local), kOwnFile);
    // All the bytes that came must be there, not only those up to the restart offset: 5000 where
    // the offset is 4096.
    EXPECT_EQ(ReadFile(PartialFilePath(local)), kFile.substr(0, fault.partialBytes));
}

INSTANTIATE_TEST_SUITE_P(Faults, RetrieveFromAMisbehavingServer,
                         ::testing::ValuesIn(kRetrieveFaults),
                         [](const auto& info) { return std::string(info.param.server); });

// One script with a single login serves both retrieves, so the first fault must leave the control
// connection usable. The first attempt is confirmed with 226 after only 5000 bytes and still has
// to count as failed.
TEST(MisbehavingServer, ARestartAfterAFaultGivesTheWholeFile) {
    // The second attempt resumes at the kept offset, in the partial file the first one left.
    CScriptedFtpServer server(LoggedInScript()
                                  .StartRetrieve('I', "RETR /data")
                                  .Send("150 Sending\r\n")
                                  .AcceptPortAndSend(kFile, 5000, DataEnd::Close)
                                  .Send("226 Transfer complete\r\n")
                                  .StartRetrieve('I', "RETR /data", 4096)
                                  .Send("150 Sending\r\n")
                                  .AcceptPortAndSend(kFile.substr(4096))
                                  .Send("226 Transfer complete\r\n"));
    CTempDir dir;
    CCommsSession session;
    session.SetServer("127.0.0.1", "user", "pw", server.Port(), DataMode::Active);
    const std::string local = dir.File("data");
    WriteFile(local, kOwnFile);
    session.PostTransfer(MsgRetrieve, 9, ListedRetrieve(), "/data", local);
    CommMessage* reply = session.NextReply();
    ASSERT_NE(reply, nullptr);
    // Copied before the reply is given back with Done. The copy holds the restart offset that
    // makes the next request a restart.
    const TransferRecord again = *reply->transfer;
    CCommsSession::Done(reply);
    EXPECT_EQ(ReadFile(local), kOwnFile);

    // The local path must be the same as before, since the partial file is found through it.
    session.PostTransfer(MsgRetrieve, 9, again, "/data", local);
    reply = session.NextReply();
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(0, 0)) << session.LogWindow().Text();
    CCommsSession::Done(reply);
    // The second attempt brings 10000 - 4096 = 5904 bytes. They give the right file only when
    // written from offset 4096; added after the 5000 already there they would make 10904.
    EXPECT_EQ(ReadFile(local), kFile);
    EXPECT_FALSE(std::filesystem::exists(PartialFilePath(local)));
    // The script names 4096 for the second retrieve, so a clean run also shows that the restart
    // was asked for at that offset.
    EXPECT_TRUE(server.Failures().empty());
}

// The server takes the data and then closes without a 226. Having sent everything is not enough:
// without the confirmation the send must be reported as incomplete.
TEST(MisbehavingServer, ASendWhoseServerNeverConfirmsFails) {
    CScriptedFtpServer server(LoggedInScript()
                                  .DataPort()
                                  .Expect("TYPE I")
                                  .Send("200 ok\r\n")
                                  .Expect("STOR up.bin")
                                  .Send("150 Go ahead\r\n")
                                  .AcceptPortAndReceive()
                                  .Close());
    CTempDir dir;
    CCommsSession session;
    session.SetServer("127.0.0.1", "user", "pw", server.Port(), DataMode::Active);
    WriteFile(dir.File("up.bin"), kFile);
    session.PostTransfer(MsgSend, 9, SendRecord('I'), "up.bin", dir.File("up.bin"));
    CommMessage* reply = session.NextReply();
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(ErrorConnection, IDS_TRANSFER_INCOMPLETE));
    // 10000 rounded down to a multiple of 1024, as for a retrieve. The offset is kept although the
    // server may have the whole file.
    EXPECT_EQ(reply->transfer->restartOffset, 9216);
    CCommsSession::Done(reply);
}

// A script that goes silent at some point and the words the timeout must use for it.
struct WaitFault {
    const char* server;
    std::function<CFtpScript()> script;
    // Goes into the middle of the expected sentence, so it has no full stop of its own.
    const char* waitedFor;
};

// Requests that end with a timeout instead of waiting for ever: the message names the host,
// the port, the time and what was waited for.
const WaitFault kWaitFaults[] = {
    {"WelcomeNeverEnds", [] { return CFtpScript().Send("220-Hello\r\n").Hold(); },
     "the server's welcome"},
    {"NeverAnswersTheUserName",
     [] { return CFtpScript().Send("220 Hello\r\n").Expect("USER").Hold(); }, "the server's reply"},
    {"ListsAFolderWithoutEndingTheReply",
     [] {
         // The hyphen in "250-" opens a reply of several lines, which ends only with a line that
         // starts with "250 ". That line never comes, so text has arrived but the reply is not
         // complete. The "220-" of the first row works the same way.
         return LoggedInScript()
             .DataPort()
             .Expect("TYPE A")
             .Send("200 ok\r\n")
             .Expect("CWD /pub")
             .Send("250-Here is pub\r\n")
             .Hold();
     },
     "the server's reply"},
};

class WaitForAMisbehavingServer : public ::testing::TestWithParam<WaitFault> {};

// Each row is reached through a folder refresh, which logs in first. The same request can
// therefore stall in the welcome, at the user name or at the change of folder.
TEST_P(WaitForAMisbehavingServer, EndsWithATimeoutThatSaysWhatItWaitedFor) {
    CScriptedFtpServer server(GetParam().script());
    CCommsSession session;
    // The expected text repeats this value as "for 1 seconds", so the two must be changed
    // together.
    session.SetTimeout(1);
    session.SetServer("127.0.0.1", "user", "pw", server.Port(), DataMode::Active);
    CCommsSession::Listing listing = session.Refresh("/pub/");
    ASSERT_NE(listing.reply, nullptr);
    EXPECT_EQ(CCommsSession::Error(listing.reply), ErrorPair(ErrorConnection, IDS_TIMED_OUT));
    const std::string expected = "Nothing came from 127.0.0.1 port " +
                                 std::to_string(server.Port()) +
                                 " for 1 seconds while waiting for " + GetParam().waitedFor + ".";
    // Compared as a whole, unlike the details of the retrieve faults, so the host, the port, the
    // time and the thing waited for must all be right.
    EXPECT_EQ(listing.reply->GetText(ItemServerReply), expected);
    EXPECT_TRUE(listing.entries.empty());
    CCommsSession::Done(listing.reply);
    // A reply that came late could be taken for the answer to the next command, so the session
    // must not stay connected after a timeout.
    EXPECT_EQ(session.Status().GetCommsStatus(), COMMS_OFFLINE);
}

INSTANTIATE_TEST_SUITE_P(Faults, WaitForAMisbehavingServer, ::testing::ValuesIn(kWaitFaults),
                         [](const auto& info) { return std::string(info.param.server); });

// Builds a listing in the Unix style with one file to a line. The number in the name keeps the
// entries apart, from file0 up to count - 1.
std::string ListingLines(std::size_t count) {
    std::string listing;
    for (std::size_t i = 0; i < count; ++i)
        listing += "-rw-r--r-- 1 ftp ftp 5 Jan 01 2020 file" + std::to_string(i) + "\r\n";
    return listing;
}

struct ListingFault {
    const char* server;
    // One row has too many lines, 5000 against a bound of 1000. The other has a single line of 200
    // * 1024 = 204800 bytes with no line end, which passes the 65536 byte bound on a line without
    // ever making an entry.
    std::string listing;
    const char* detailHas;
};

// A listing past the bounds stops as failed; the engine's bound is lowered to 1,000 lines
// so the rows stay small.
const ListingFault kListingFaults[] = {
    {"SendsAListingThatDoesNotEnd", ListingLines(5000), "more than 1000 entries"},
    {"SendsALineThatDoesNotEnd", std::string(200 * 1024, 'x'), "longer than 65536 bytes"},
};

class ListFromAMisbehavingServer : public ::testing::TestWithParam<ListingFault> {};

// The script itself is in order up to the final 226, so the size of the listing is the only thing
// that can make the refresh fail.
TEST_P(ListFromAMisbehavingServer, StopsAtTheBound) {
    CScriptedFtpServer server(LoggedInScript()
                                  .DataPort()
                                  .Expect("TYPE A")
                                  .Send("200 ok\r\n")
                                  .Expect("CWD /pub")
                                  .Send("250 ok\r\n")
                                  .Expect("LIST")
                                  .Send("150 Here it comes\r\n")
                                  .AcceptPortAndSend(GetParam().listing)
                                  .Send("226 Done\r\n"));
    // The last argument is the lowered bound. The file buffer is read from default Options, so
    // that setting stays the engine's own.
    CCommsSession session(SystemResolveAll, CftpCommThread::Options{}.fileBuffer, true, 1000);
    session.SetServer("127.0.0.1", "user", "pw", server.Port(), DataMode::Active);
    CCommsSession::Listing listing = session.Refresh("/pub/");
    ASSERT_NE(listing.reply, nullptr);
    // A local error, not one of the connection: the client's own bound stopped the listing.
    EXPECT_EQ(CCommsSession::Error(listing.reply), ErrorPair(ErrorLocal, IDS_LISTING_TOO_LONG));
    EXPECT_NE(listing.reply->GetText(ItemServerReply).find(GetParam().detailHas), std::string::npos)
        << listing.reply->GetText(ItemServerReply);
    // Entries read before the stop may still be delivered, so the test asks only that they keep to
    // the bound.
    EXPECT_LE(listing.entries.size(), 1000u);
    CCommsSession::Done(listing.reply);
}

INSTANTIATE_TEST_SUITE_P(Faults, ListFromAMisbehavingServer, ::testing::ValuesIn(kListingFaults),
                         [](const auto& info) { return std::string(info.param.server); });

// Names from a listing, a server file or a macro that hold a line end or a NUL: nothing at all
// is sent for them, not even a login, and the connection is not disturbed.
TEST(MisbehavingServer, NamesThatWouldInjectACommandAreNeverSent) {
    // The script would accept a login, so an empty list of commands at the end comes from the
    // client holding back and not from a server that could not answer.
    CScriptedFtpServer server(LoggedInScript().Hold());
    CTempDir dir;
    CCommsSession session;
    session.SetServer("127.0.0.1", "user", "pw", server.Port(), DataMode::Active);
    // Each row hides the break in another place or form: CR LF in a retrieve, a lone LF in a
    // delete, a NUL in the new name of a rename, and CR LF in the folder of a refresh.
    const struct {
        const char* what;
        std::uint8_t kind;
        // The string with the NUL is given its length, 6 + 1 + 6 = 13. Without it the text would
        // end at the NUL and the name would be a harmless "/pub/b".
        std::string arg1, arg2, arg3;
    } requests[] = {
        {"retrieve", MsgRetrieve, "", "/f.txt\r\nDELE victim", dir.File("f.txt")},
        {"delete", MsgDeleteFile, "", "/pub/a\nRMD /pub", ""},
        {"rename to", MsgRename, "", "/pub/a", std::string("/pub/b\0DELE x", 13)},
        {"refresh", MsgRefreshFolder, "/pub\r\nDELE victim/", "", ""},
    };
    for (const auto& r : requests) {
        // A retrieve needs a transfer record with it, which the plain Post does not take.
        if (r.kind == MsgRetrieve)
            session.PostTransfer(r.kind, 9, RetrieveRecord('I'), r.arg2, r.arg3);
        else
            session.Post(r.kind, 9, r.arg1, r.arg2, r.arg3);
        CommMessage* reply = session.NextReply();
        ASSERT_NE(reply, nullptr) << r.what;
        EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(ErrorLocal, IDS_UNSAFE_COMMAND)) << r.what;
        CCommsSession::Done(reply);
    }
    // Looked at after all four requests, so it covers each of them, and USER and PASS as well.
    EXPECT_TRUE(server.Commands().empty());
    EXPECT_FALSE(std::filesystem::exists(dir.File("f.txt")));
}

// Here the break is in the login itself, so the connection is made and the welcome may arrive, but
// the name must be stopped before USER goes out.
TEST(MisbehavingServer, AUserNameWithALineEndIsNeverSent) {
    CScriptedFtpServer server(CFtpScript().Send("220 Hello\r\n").Hold());
    CCommsSession session;
    // Plain mode keeps AUTH TLS from being sent ahead of USER, which the check for no commands at
    // all depends on.
    session.SetServer("127.0.0.1", "anonymous\r\nDELE victim", "pw", server.Port(),
                      DataMode::Active, TlsMode::Plain);
    CCommsSession::Listing listing = session.Refresh("/");
    ASSERT_NE(listing.reply, nullptr);
    EXPECT_EQ(CCommsSession::Error(listing.reply), ErrorPair(ErrorLocal, IDS_UNSAFE_COMMAND));
    CCommsSession::Done(listing.reply);
    EXPECT_TRUE(server.Commands().empty());
    EXPECT_EQ(session.Status().GetCommsStatus(), COMMS_OFFLINE);
}

// Partial files are the transfer's own: never a file the user or another retrieve has.
TEST(PartialFiles, AreNeverAFileOfTheFolder) {
    CScriptedFtpServer server(LoggedInScript()
                                  .StartRetrieve('I', "RETR /data")
                                  .Send("150 Sending\r\n")
                                  .AcceptPortAndSend(kFile)
                                  .Send("226 Transfer complete\r\n"));
    CTempDir dir;
    CCommsSession session;
    session.SetServer("127.0.0.1", "user", "pw", server.Port(), DataMode::Active);
    const std::string local = dir.File("data");
    // A name that a simple ".part" suffix would also produce. It must survive a complete and
    // successful retrieve of "data" next to it.
    WriteFile(dir.File("data.part"), "another retrieve's partial file");
    session.PostTransfer(MsgRetrieve, 9, ListedRetrieve(), "/data", local);
    CommMessage* reply = session.NextReply();
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(0, 0)) << session.LogWindow().Text();
    CCommsSession::Done(reply);
    EXPECT_EQ(ReadFile(local), kFile);
    EXPECT_EQ(ReadFile(dir.File("data.part")), "another retrieve's partial file");
    // The partial file lies in the same folder as its target, under a name with a leading dot and
    // a suffix of its own.
    EXPECT_EQ(PartialFilePath(local), dir.File(".data.navlo-part"));
}

// While another holder has the lock, the partial file may be neither written nor removed. Once the
// lock is gone the same removal must work.
TEST(PartialFiles, HeldByAnotherTransferAreLeftToIt) {
    CScriptedFtpServer server(LoggedInScript().Hold());
    CTempDir dir;
    CCommsSession session;
    session.SetServer("127.0.0.1", "user", "pw", server.Port(), DataMode::Active);
    const std::string local = dir.File("data");
    WriteFile(PartialFilePath(local), "half of it");
    // Another process's retrieve holds it: a lock of its own on the file.
    const int held = ::open(PartialFilePath(local).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // A flock lock belongs to the open file, not to the process, so this one stands in the way of
    // the session's own open even though both are in one process. LOCK_NB makes a lock that is
    // already held fail here instead of hanging the test.
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    session.PostTransfer(MsgRetrieve, 9, ListedRetrieve(), "/data", local);
    CommMessage* reply = session.NextReply();
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(ErrorLocal, IDS_ERROR_CREATING_FILE));
    EXPECT_NE(reply->GetText(ItemServerReply).find("is being retrieved by another transfer"),
              std::string::npos);
    CCommsSession::Done(reply);
    EXPECT_EQ(ReadFile(PartialFilePath(local)), "half of it");
    EXPECT_FALSE(RemovePartialFile(local)); // held: not removed either
    ::close(held);
    // Closing the only descriptor gave up the lock. O_CLOEXEC had kept it from passing to a
    // program started meanwhile, which would have held the lock on.
    EXPECT_TRUE(RemovePartialFile(local));
    EXPECT_FALSE(std::filesystem::exists(PartialFilePath(local)));
    // Nothing was asked of the server for it (the login came first, as for every request).
    for (const std::string& command : server.Commands())
        EXPECT_EQ(command.rfind("RETR", 0), std::string::npos) << command;
}

TEST(PartialFiles, NamesTooLongForTheFileSystemAreCutApart) {
    // The name has 251 characters. With the leading dot and the 11 characters of the suffix it
    // would reach 263, over the usual limit of 255. The two names differ only in their last
    // character, so cutting off the end alone would make them the same.
    const std::string a = "/tmp/" + std::string(250, 'a') + "1";
    const std::string b = "/tmp/" + std::string(250, 'a') + "2";
    // Drops the five characters of "/tmp/", since the limit is for one name and not for the whole
    // path.
    const std::string cutA = PartialFilePath(a).substr(5);
    EXPECT_LE(cutA.size(), 255u);
    EXPECT_NE(PartialFilePath(a), PartialFilePath(b));
    // The name must come out the same each time, or a restart would not find the partial file.
    EXPECT_EQ(PartialFilePath(a), PartialFilePath(a));
}

// Real servers killed half way through a retrieve: both connections close at once.
class KilledServer : public ::testing::TestWithParam<ServerKind> {};

// The exact number of bytes depends on timing, so the checks are about relations: something
// arrived, not everything did, and what is there is the beginning of the file.
TEST_P(KilledServer, LeavesTheUsersFileAndAPartialOneToResume) {
    if (const std::string why = GetParam().unavailable(); !why.empty())
        GTEST_SKIP() << why;
    std::unique_ptr<CFtpTestServer> server = GetParam().start();
    // At about 1 MB a second these 4 MB take some four seconds, which leaves time to kill the
    // server after the first 100000 bytes.
    const std::string bytes = Pattern(4 * 1024 * 1024);
    server->PutFile("/pub/big.bin", bytes);
    CTempDir dir;
    CCommsSession session;
    // Where the server has no password of its own, a mail address is given, as is the custom for
    // anonymous FTP.
    session.SetServer("127.0.0.1", server->User(),
                      server->Password().empty() ? "me@example.org" : server->Password(),
                      server->Port());
    const std::string local = dir.File("big.bin");
    WriteFile(local, kOwnFile);
    TransferRecord record = RetrieveRecord('I', false, static_cast<std::int32_t>(bytes.size()));
    record.sizeKnown = true;
    session.PostTransfer(MsgRetrieve, 9, record, "/pub/big.bin", local);
    // Killed once a little of the file has come (the server moves 1 MB a second).
    auto partialSize = [&] {
        // The partial file does not exist at first. With an error code file_size does not throw
        // but returns the largest possible number, which would end the wait at once; so an error
        // counts as 0.
        std::error_code missing;
        const auto size = std::filesystem::file_size(PartialFilePath(local), missing);
        return missing ? 0 : size;
    };
    // Waits 500 * 10 ms = 5 seconds at most, so a retrieve that never starts fails the checks
    // below instead of hanging.
    for (int i = 0; i < 500 && partialSize() < 100000; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    server->Kill();
    CommMessage* reply = session.NextReply();
    ASSERT_NE(reply, nullptr);
    // Which error it is stays open, because the loss can be noticed on either connection. It only
    // has to be one.
    EXPECT_NE(CCommsSession::Error(reply), ErrorPair(0, 0));
    EXPECT_GT(reply->transfer->restartOffset, 0);
    CCommsSession::Done(reply);
    EXPECT_EQ(ReadFile(local), kOwnFile);
    const std::string partial = ReadFile(PartialFilePath(local));
    EXPECT_GT(partial.size(), 0u);
    EXPECT_LT(partial.size(), bytes.size());
    // A prefix without gaps or foreign bytes, which is what a restart at an offset relies on.
    EXPECT_EQ(partial, bytes.substr(0, partial.size()));
}

// Each start function returns the base type, so both servers fit one table. They are started only
// in the test, after the check that they are available, so a machine without one skips that row.
const ServerKind kSlowServers[] = {
    {"vsftpd", &CVsftpdServer::Unavailable,
     [] {
         VsftpdOptions options;
         options.maxRate = 1024 * 1024;
         return std::unique_ptr<CFtpTestServer>(new CVsftpdServer(options));
     }},
    {"pyftpdlib", &CPyftpdlibServer::Unavailable,
     [] {
         PyftpdlibOptions options;
         options.maxRate = 1024 * 1024;
         return std::unique_ptr<CFtpTestServer>(new CPyftpdlibServer(options));
     }},
};

INSTANTIATE_TEST_SUITE_P(Servers, KilledServer, ::testing::ValuesIn(kSlowServers),
                         [](const auto& info) { return std::string(info.param.name); });

// A data connection that shows another certificate and does not resume the checked session
// could be anyone's: the transfer is refused.
TEST(MisbehavingServer, DataConnectionWithAnotherCertificateIsRefused) {
    if (const std::string why = CPyftpdlibServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    // Two separate certificates: the first for the control connection, the other for the data
    // connections.
    CTestCertificates control(true), other(true);
    PyftpdlibOptions options;
    options.tls = {control.Certificate().string(), control.Key().string(), true};
    options.dataCertificate = other.Certificate().string();
    options.dataKey = other.Key().string();
    CPyftpdlibServer server(options);
    server.PutFile("/pub/a.txt", "secret");
    CTempDir dir;
    CCommsSession session;
    session.SetTimeout(5);
    // The control certificate's fingerprint is given as accepted, so the login gets through and
    // the refusal can only come from the data connection. Passive mode has the client open that
    // connection to the server.
    session.SetServer("127.0.0.1", server.User(), server.Password(), server.Port(),
                      DataMode::Passive, TlsMode::Require, control.Fingerprint());
    session.PostTransfer(MsgRetrieve, 9, RetrieveRecord('I'), "/pub/a.txt", dir.File("a.txt"));
    CommMessage* reply = session.NextReply();
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(ErrorLocal, IDS_TLS_DATA_UNCHECKED))
        << session.LogWindow().Text();
    CCommsSession::Done(reply);
    // The refused transfer must not leave anything under the destination's name.
    EXPECT_FALSE(std::filesystem::exists(dir.File("a.txt")));
}

} // namespace
