// Listings and transfers against a scripted server: cuts, refusals, cancels and dropped
// connections on demand.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/file.h>
#include <unistd.h>

#include "engine/partial_file.h"
#include "tests/support/comms_session.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scripted_ftp_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/transfer_requests.h"

namespace {

// The record as the reply brings it back; a default one when it has none.
TransferRecord RecordOf(CommMessage* reply) {
    // The result is a copy, so a test can go on using the record after it has given the reply back
    // with Done.
    return reply->transfer.value_or(TransferRecord{});
}

// Active mode: these scripts check the PORT dialogue and the data port we open.
class Transfers : public ::testing::Test {
protected:
    // The port comes from the running server, so each test builds its server first and connects
    // afterwards. The loopback address given here is also the one that the scripts expect in PORT.
    void Connect(CScriptedFtpServer& server) {
        session.SetServer("127.0.0.1", "user", "pw", server.Port(), DataMode::Active);
    }

    // Members are destroyed in reverse order: the session goes first, while the folder with its
    // files is still there. The server is a local of each test and is gone before either of them.
    CTempDir dir;
    CCommsSession session;
};

// A whole refresh: the folder's welcome text, the entries, a link's target and the colour of each
// logged line. The folder is asked for as "/pub/" but goes out without its last slash.
TEST_F(Transfers, RefreshListsTheFolder) {
    CScriptedFtpServer server(
        LoggedInScript()
            .Expect("PORT 127,0,0,1,")
            .Send("200 PORT ok\r\n")
            .Expect("TYPE A")
            .Send("200 ASCII\r\n")
            .Expect("CWD /pub")
            .Send("250-Welcome to pub\r\n250 CWD command successful\r\n")
            .Expect("LIST")
            .Send("150 Here it comes\r\n")
            .AcceptPortAndSend("total 3\r\n"
                               "drwxr-xr-x 2 0 0 4096 Jan 05 1997 .\r\n"
                               "drwxr-xr-x 2 0 0 4096 Jan 05 1997 ..\r\n"
                               "drwxr-xr-x 2 0 0 4096 Jan 05 1997 win\r\n"
                               "lrwxrwxrwx 1 0 0 3 Jan 05 1997 current -> win\r\n"
                               "garbage line\r\n"
                               "-rw-r--r-- 1 0 0 12 Jan 05 1997 evil/../../x\r\n"
                               "-rw-r--r-- 1 0 0 1234 Jan 05 1997 read me.txt")
            .Send("226 Done\r\n"));
    Connect(server);
    CCommsSession::Listing listing = session.Refresh("/pub/");
    ASSERT_NE(listing.reply, nullptr);
    EXPECT_EQ(CCommsSession::Error(listing.reply), ErrorPair(0, 0)) << session.LogWindow().Text();
    // Only the text of the 250- line is the folder's message; the closing 250 line is left out of
    // it.
    EXPECT_EQ(listing.reply->GetText(ItemFolderMessage), "Welcome to pub\r\n");
    // The entries were gathered into the listing itself, so they can still be checked after the
    // reply is given back.
    CCommsSession::Done(listing.reply);

    // "." and ".." are dropped, a name holding "/" never becomes an entry, and the last line
    // counts although no line end follows it.
    ASSERT_EQ(listing.entries.size(), 3u);
    EXPECT_EQ(listing.entries[0].first, "win");
    EXPECT_EQ(listing.entries[0].second.type, 'd');
    EXPECT_EQ(listing.entries[1].first, "current");
    EXPECT_EQ(listing.entries[1].second.type, 'l');
    // Targets are gathered for links alone: three entries, one of them a link, make one target.
    EXPECT_EQ(listing.targets, std::vector<std::string>{"win"});
    // The name is all that follows the date, blanks included.
    EXPECT_EQ(listing.entries[2].first, "read me.txt");
    EXPECT_EQ(listing.entries[2].second.size, 1234);

    // The first line (the total) is logged in black; lines not understood in red.
    const auto lines = session.LogWindow().Lines();
    // Gives the colour of the first line with exactly this text, or -1 when no such line was
    // logged.
    auto colourOf = [&](const std::string& text) {
        for (const auto& [colour, line] : lines)
            if (line == text)
                return static_cast<int>(colour);
        return -1;
    };
    EXPECT_EQ(colourOf("total 3"), static_cast<int>(LOG_SERVER));
    EXPECT_EQ(colourOf("garbage line"), static_cast<int>(LOG_FAILURE));
    // A line that parses but holds an unusable name is logged like one that cannot be read at all,
    // so the user can see that something was left out.
    EXPECT_EQ(colourOf("-rw-r--r-- 1 0 0 12 Jan 05 1997 evil/../../x"),
              static_cast<int>(LOG_FAILURE));
    // The server notes where the dialogue leaves its script, so an empty list means that the
    // commands came as expected.
    EXPECT_TRUE(server.Failures().empty());
}

// Two refusals at different points of a refresh give different messages: LIST refused in the first
// one, PORT in the second. The login is scripted once, so the first refusal must leave the
// connection usable.
TEST_F(Transfers, RefreshOfTheRootAndItsRefusals) {
    CScriptedFtpServer server(LoggedInScript()
                                  .Expect("PORT")
                                  .Send("200 ok\r\n")
                                  .Expect("TYPE A")
                                  .Send("200 ok\r\n")
                                  .Expect("CWD /")
                                  .Send("250 ok\r\n")
                                  .Expect("LIST")
                                  .Send("550 Permission denied\r\n")
                                  .Expect("PORT")
                                  .Send("500 Illegal PORT command\r\n"));
    Connect(server);
    CCommsSession::Listing listing = session.Refresh("/");
    EXPECT_EQ(CCommsSession::Error(listing.reply), ErrorPair(ErrorRefused, 2044));
    EXPECT_FALSE(listing.reply->FindItem(ItemFolderMessage)); // a one-line CWD reply has none
    CCommsSession::Done(listing.reply);
    listing = session.Refresh("/pub/");
    // A refused PORT ends the request at once; the script has nothing after it to answer a TYPE or
    // CWD.
    EXPECT_EQ(CCommsSession::Error(listing.reply), ErrorPair(ErrorRefused, 2047));
    EXPECT_EQ(listing.reply->GetText(ItemServerReply), "Illegal PORT command\r\n");
    CCommsSession::Done(listing.reply);
    // Expect accepts a command that only begins with its text, as the bare "PORT" shows, so the
    // exact form is checked here. PORT and TYPE stand at 3 and 4 after three login commands;
    // another command at login would move this index.
    EXPECT_EQ(server.Commands()[5], "CWD /");
}

// A retrieve is cut after 5000 of 10000 bytes and then finished by a second request that carries
// the record from the first reply. The offset is the last whole kilobyte, 4 * 1024 = 4096, so the
// server sends the file again from there.
TEST_F(Transfers, ResumeAfterACut) {
    const std::string file = Pattern(10000);
    const std::string local = dir.File("big.bin");
    CScriptedFtpServer server(LoggedInScript()
                                  .StartRetrieve('I', "RETR /pub/big.bin")
                                  .Send("150 Sending\r\n")
                                  .AcceptPortAndSend(file, 5000, DataEnd::Reset)
                                  .Send("426 Connection closed; transfer aborted\r\n")
                                  .StartRetrieve('I', "RETR /pub/big.bin", 4096)
                                  .Send("150 Sending\r\n")
                                  .AcceptPortAndSend(file.substr(4096))
                                  .Send("226 Done\r\n"));
    Connect(server);
    session.PostTransfer(MsgRetrieve, 9, RetrieveRecord('I', false, 10000), "/pub/big.bin", local);
    CommMessage* reply = session.NextReply();
    ASSERT_NE(reply, nullptr);
    // Only the kind of error is compared, as the message depends on how the broken connection is
    // reported.
    EXPECT_EQ(CCommsSession::Error(reply).first, ErrorLocal) << session.LogWindow().Text();
    const TransferRecord record = RecordOf(reply);
    // The offset is rounded down but the partial file keeps all 5000 bytes: it is cut only when a
    // restart really takes place.
    EXPECT_EQ(record.restartOffset, 4096);
    EXPECT_GE(record.milliseconds, 0);
    // What came waits in the partial file; the target is not made until the file is whole.
    EXPECT_EQ(ReadFile(PartialFilePath(local)).size(), 5000u);
    EXPECT_FALSE(std::filesystem::exists(local));

    // The same request again, as the document re-posts it with the updated record.
    const TransferRecord again = RecordOf(reply);
    EXPECT_EQ(again.fileRef, kSenderMarker); // the sender's own fields come back untouched
    EXPECT_EQ(again.tracking, kSenderMarker);
    // The record was copied above, so it can still be posted after the reply has been given back.
    CCommsSession::Done(reply);
    session.PostTransfer(MsgRetrieve, 9, again, "/pub/big.bin", local);
    reply = session.NextReply();
    EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(0, 0)) << session.LogWindow().Text();
    CCommsSession::Done(reply);
    EXPECT_EQ(ReadFile(local), file); // truncated to 4096, then the rest appended
    // Once the target is whole nothing may stay behind in the partial file, or a later retrieve
    // could meet it.
    EXPECT_FALSE(std::filesystem::exists(PartialFilePath(local)));
    EXPECT_TRUE(server.Failures().empty());
}

// A restart offset past 32 bits goes on the wire whole, and the partial file is cut there (a
// sparse file: nothing of its 5 GiB is written but the last bytes).
TEST_F(Transfers, ResumePast4GiB) {
    // The suffix makes this a 64-bit shift, which a plain int could not hold. The offset is
    // 5368709120; cut to 32 bits it would be 1073741824, and the REST in the script would not
    // match.
    constexpr std::int64_t kOffset = 5ll << 30; // whole kilobytes
    const std::string tail = Pattern(3000);
    const std::string local = dir.File("dvd.iso");
    CScriptedFtpServer server(LoggedInScript()
                                  .StartRetrieve('I', "RETR /pub/dvd.iso", kOffset)
                                  .Send("150 Sending\r\n")
                                  .AcceptPortAndSend(tail)
                                  .Send("226 Done\r\n"));
    Connect(server);
    // The four bytes are written first and the file is stretched afterwards, which leaves a hole
    // of zeros behind them. They serve as a mark that the start of the file was kept.
    WriteFile(PartialFilePath(local), "kept");
    std::filesystem::resize_file(PartialFilePath(local), kOffset + 100); // 100 bytes to drop
    // The record is filled in as an earlier, broken attempt would leave it: the full size, the
    // restart offset and the time already spent.
    session.PostTransfer(MsgRetrieve, 9, RetrieveRecord('I', false, kOffset + 3000, kOffset, 60000),
                         "/pub/dvd.iso", local);
    CommMessage* reply = session.NextReply();
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(0, 0)) << session.LogWindow().Text();
    // The total takes in the bytes kept from before, so it is the whole file and not just the 3000
    // bytes of this attempt.
    EXPECT_EQ(reply->totals.bytes, static_cast<std::uint64_t>(kOffset + 3000));
    CCommsSession::Done(reply);
    EXPECT_TRUE(server.Failures().empty()) << session.LogWindow().Text();
    // The seconds depend on the run, so they are taken from the progress itself and only the two
    // byte counts are really compared.
    EXPECT_EQ(session.Status().GetProgress(),
              (TransferProgress{static_cast<std::uint64_t>(kOffset + 3000),
                                static_cast<std::uint64_t>(kOffset + 3000),
                                session.Status().GetProgress().seconds}));
    // Appending without the cut would leave 100 bytes more. The check is an assertion because the
    // reads below rely on this size.
    ASSERT_EQ(static_cast<std::int64_t>(std::filesystem::file_size(local)), kOffset + 3000);
    std::ifstream in(local, std::ios::binary);
    std::string head(4, '\0'), end(3000, '\0');
    in.read(head.data(), 4);
    // Seeks straight to the offset, so the test does not read through the 5 GiB hole.
    in.seekg(kOffset);
    in.read(end.data(), 3000);
    EXPECT_EQ(head, "kept");
    EXPECT_TRUE(end == tail);
}

// A server without REST cannot resume. The request ends there, with no RETR, and the record comes
// back with -1 so that the restart is not tried again.
TEST_F(Transfers, RestRefused) {
    CScriptedFtpServer server(LoggedInScript()
                                  .Expect("PORT")
                                  .Send("200 ok\r\n")
                                  .Expect("TYPE I")
                                  .Send("200 ok\r\n")
                                  .Expect("REST 8192")
                                  .Send("502 REST not implemented\r\n"));
    Connect(server);
    WriteFile(dir.File("part"), std::string(9000, 'x'));
    // The target and the partial file get different bytes, and the partial one is longer than the
    // offset of 8192, so a cut made too early would show in its size.
    WriteFile(PartialFilePath(dir.File("part")), std::string(9000, 'y'));
    session.PostTransfer(MsgRetrieve, 9, RetrieveRecord('I', false, 20000, 8192), "/f",
                         dir.File("part"));
    CommMessage* reply = session.NextReply();
    EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(ErrorRefused, 2048));
    EXPECT_EQ(RecordOf(reply).restartOffset, -1);
    CCommsSession::Done(reply);
    EXPECT_EQ(ReadFile(dir.File("part")).size(), 9000u); // untouched
    // Still 9000 and not 8192: the partial file may be cut only after the server has accepted the
    // offset.
    EXPECT_EQ(ReadFile(PartialFilePath(dir.File("part"))).size(), 9000u);
}

TEST_F(Transfers, AsciiIsNeverResumed) {
    // Local and wire offsets of text differ: a broken ASCII retrieve is not offered for restart,
    // and an ASCII request that carries an offset starts over without REST. Until a retrieve
    // is complete the user's old file stays as it was.
    const std::string text = "line\r\n" + std::string(6000, 't');
    CScriptedFtpServer server(LoggedInScript()
                                  .StartRetrieve('A', "RETR /t.txt")
                                  .Send("150 ok\r\n")
                                  .AcceptPortAndSend(text, 3000, DataEnd::Reset)
                                  .Send("426 aborted\r\n")
                                  .StartRetrieve('A', "RETR /t.txt")
                                  .Send("150 ok\r\n")
                                  .AcceptPortAndSend(text)
                                  .Send("226 ok\r\n"));
    Connect(server);
    const std::string local = dir.File("t.txt");
    WriteFile(local, "the user's own file");
    session.PostTransfer(MsgRetrieve, 9, RetrieveRecord('A', false, 6006), "/t.txt", local);
    CommMessage* reply = session.NextReply();
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(CCommsSession::Error(reply).first, ErrorLocal);
    EXPECT_EQ(RecordOf(reply).restartOffset, -1);
    CCommsSession::Done(reply);
    EXPECT_EQ(ReadFile(local), "the user's own file");

    // The record asks for 2048, yet the script expects a retrieve without REST; the offset of an
    // ASCII request is ignored.
    session.PostTransfer(MsgRetrieve, 9, RetrieveRecord('A', false, 6006, 2048), "/t.txt", local);
    reply = session.NextReply();
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(0, 0)) << session.LogWindow().Text();
    CCommsSession::Done(reply);
    // The text has 6006 bytes on the wire and 6005 here, since the CR is dropped. Nothing of the
    // 3000 bytes from the first attempt may stand before it, so the partial file was started
    // afresh.
    EXPECT_EQ(ReadFile(local), "line\n" + std::string(6000, 't'));
    EXPECT_TRUE(server.Failures().empty());
}

TEST_F(Transfers, ServerDropsTheConnectionInsteadOfConfirmingTheFile) {
    // The data may be all there, or the server may have died half way: without its 2xx no one
    // can tell, so the user's file is not replaced and what came waits in the partial file.
    CScriptedFtpServer server(LoggedInScript()
                                  .StartRetrieve('A')
                                  .Send("150 ok\r\n")
                                  .AcceptPortAndSend("all of it\r\n")
                                  .Close());
    Connect(server);
    // The old file must be there beforehand, as the test is about whether it survives.
    WriteFile(dir.File("readme"), "the user's own file");
    session.PostTransfer(MsgRetrieve, 9, RetrieveRecord('A'), "/readme", dir.File("readme"));
    CommMessage* reply = session.NextReply();
    // The data connection ended normally, so the error is that of the control connection, with the
    // message for an incomplete transfer.
    EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(ErrorConnection, IDS_TRANSFER_INCOMPLETE));
    CCommsSession::Done(reply);
    // Only a confirmed retrieve may replace the target.
    EXPECT_EQ(ReadFile(dir.File("readme")), "the user's own file");
    EXPECT_EQ(ReadFile(PartialFilePath(dir.File("readme"))), "all of it\n"); // local line ends
    // The server closed the control connection, so the status must be offline, not idle as after a
    // refusal or a cancel.
    EXPECT_EQ(session.Status().GetCommsStatus(), COMMS_OFFLINE);
}

// A listing that stalls: what came before the stall reaches the requester while the data
// connection is still open, and stays ahead of the reply when the refresh is cancelled.
TEST_F(Transfers, EntriesOfAStalledListingComeAtOnce) {
    CScriptedFtpServer server(LoggedInScript()
                                  .Expect("PORT")
                                  .Send("200 ok\r\n")
                                  .Expect("TYPE A")
                                  .Send("200 ok\r\n")
                                  .Expect("CWD /pub")
                                  .Send("250 ok\r\n")
                                  .Expect("LIST")
                                  .Send("150 Here it comes\r\n")
                                  .AcceptPortAndSend("-rw-r--r-- 1 0 0 1 Jan 05 1997 a\r\n"
                                                     "-rw-r--r-- 1 0 0 2 Jan 05 1997 b\r\n",
                                                     std::string::npos, DataEnd::Hold)
                                  .Send("426 Aborted\r\n"));
    Connect(server);
    // The second argument is the kind that the final reply will carry, which the test uses further
    // down to tell it from the entries.
    session.Post(MsgRefreshFolder, 4, "/pub/");
    // Taken before the cancel: the server still holds the data connection open, so this batch
    // cannot have been brought on by the end of the listing.
    CommMessage* batch = session.NextReply();
    ASSERT_NE(batch, nullptr);
    ASSERT_EQ(batch->kind, MsgListingEntry);
    ASSERT_EQ(batch->listing.size(), 2u);
    EXPECT_EQ(batch->listing[0].name, "a");
    EXPECT_EQ(batch->listing[1].name, "b");
    EXPECT_EQ(batch->listing[1].entry.size, 2);
    // The batch is a message of its own and is given back separately from the reply.
    CCommsSession::Done(batch);
    // The server holds the data connection without sending more, so the cancel is what ends the
    // wait.
    session.Cancel();
    CommMessage* reply = session.NextReply();
    ASSERT_NE(reply, nullptr);
    // The very next message is the reply: the entries are neither posted again nor late.
    EXPECT_EQ(reply->kind, 4);
    EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(ErrorRefused, IDS_LIST_ABORTED));
    CCommsSession::Done(reply);
}

// A cancel during the data: whatever the server answers afterwards, the request ends with the
// abort message and the server's words.
class CancelledRetrieve : public Transfers, public ::testing::WithParamInterface<const char*> {};

// The server sends 3000 bytes and then holds the connection open, so the cancel always falls in
// the data phase. Each parameter is the final reply given after it, one a refusal and one a
// success.
TEST_P(CancelledRetrieve, EndsWithTheAbortMessage) {
    const std::string finalReply = GetParam();
    CScriptedFtpServer server(
        LoggedInScript()
            .StartRetrieve('I')
            .Send("150 ok\r\n")
            .AcceptPortAndSend(Pattern(3000), std::string::npos, DataEnd::Hold)
            .Send(finalReply + "\r\n"));
    Connect(server);
    const std::string local = dir.File("slow.bin");
    session.PostTransfer(MsgRetrieve, 9, RetrieveRecord('I', false, 100000), "/slow.bin", local);
    // Cancel once data has arrived; the engine then waits for more that never comes.
    for (int i = 0; i < 1000 && session.Status().GetProgress().done < 3000; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The loop above gives up after 1000 rounds of 5 ms, about five seconds. The assertion keeps a
    // slow run from cancelling before the data is in, which would test another case.
    ASSERT_EQ(session.Status().GetProgress().done, 3000u);
    session.Cancel();
    CommMessage* reply = session.NextReply();
    ASSERT_NE(reply, nullptr);
    // The same error is expected for 226 as for 426: after a cancel even a success reply must not
    // turn the request into a completed one.
    EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(ErrorRefused, 2046));
    // Four characters, the three digits and the blank, are dropped from the reply, and the line
    // end stays: "426 Transfer aborted" gives "Transfer aborted" with CR LF.
    EXPECT_EQ(reply->GetText(ItemServerReply), finalReply.substr(4) + "\r\n");
    // A cancelled binary retrieve can be resumed as well: 3000 bytes hold two whole kilobytes,
    // hence 2048.
    EXPECT_EQ(RecordOf(reply).restartOffset, 2048);
    CCommsSession::Done(reply);
    // The final reply was read, so the control connection stays up and can take the next request.
    EXPECT_EQ(session.Status().GetCommsStatus(), COMMS_IDLE);
}

INSTANTIATE_TEST_SUITE_P(FinalReplies, CancelledRetrieve,
                         ::testing::Values("426 Transfer aborted", "226 Transfer complete"));

TEST_F(Transfers, TwoRepliesInOneReceive) {
    // A quick server's 150 and 226 can arrive together: the second must wait for its read,
    // not vanish with the first.
    CScriptedFtpServer server(LoggedInScript().StartRetrieve('I').AcceptPortAndSend("tiny").Send(
        "150 Opening\r\n226 Transfer complete\r\n"));
    Connect(server);
    // The script serves the data before it sends either reply, so the data connection has to be
    // accepted before the 150 is there.
    session.PostTransfer(MsgRetrieve, 9, RetrieveRecord('I'), "/tiny", dir.File("tiny"));
    CommMessage* reply = session.NextReply();
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(0, 0));
    CCommsSession::Done(reply);
    EXPECT_EQ(ReadFile(dir.File("tiny")), "tiny");
    // Idle shows that the 226 was used for this retrieve and is not left over for the next
    // command.
    EXPECT_EQ(session.Status().GetCommsStatus(), COMMS_IDLE);
}

// The same gathering into whole kilobytes as in the test without a socket, but here the borders of
// the receives are up to the system. So the test checks rules that hold for any split and exact
// sizes only for the split into two.
TEST_F(Transfers, ToWindowInWholeKilobytes) {
    const std::string file = Pattern(3000);
    CScriptedFtpServer server(LoggedInScript()
                                  .StartRetrieve('A')
                                  .Send("150 ok\r\n")
                                  .AcceptPortAndSend(file)
                                  .Send("226 ok\r\n"));
    Connect(server);
    // No local path is given, since the data goes to the window as messages.
    session.PostTransfer(MsgRetrieve, 25, RetrieveRecord('A', true, 3000), "/view.txt", "");
    std::vector<std::string> pieces;
    CommMessage* reply = nullptr;
    // Pieces come ahead of the reply, so the first message of another kind ends the loop. Without
    // any message the loop ends too, and the assertion below it fails.
    while (CommMessage* message = session.NextReply()) {
        if (message->kind != MsgDataChunk) {
            reply = message;
            break;
        }
        // Each piece carries its retrieve's record, for the document to find the file.
        ASSERT_TRUE(message->transfer.has_value());
        EXPECT_EQ(message->transfer->fileRef, kSenderMarker);
        // This refers to bytes inside the message, so they have to be copied into pieces before
        // Done gives the message back.
        const std::vector<std::uint8_t>& bytes = *message->FindItem(ItemArg2);
        EXPECT_EQ(bytes.back(), 0); // each piece ends with one NUL
        // Leaves the closing NUL out, so that sizes and contents below are those of the data
        // alone.
        pieces.emplace_back(bytes.begin(), bytes.end() - 1);
        CCommsSession::Done(message);
    }
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(0, 0));
    CCommsSession::Done(reply);
    std::string joined;
    for (const std::string& piece : pieces) {
        // Compares addresses to find the last piece, because an earlier one could hold the same
        // bytes. Only the last may be something other than whole kilobytes.
        if (&piece != &pieces.back()) {
            EXPECT_EQ(piece.size() % 1024, 0u);
        }
        joined += piece;
    }
    // Joined in the order of arrival, the pieces must give the file without a gap or a repeat.
    EXPECT_EQ(joined, file);
    // Arriving in one receive, 3000 bytes come as 2048 and then 952.
    if (pieces.size() == 2) {
        EXPECT_EQ(pieces[0].size(), 2048u);
        EXPECT_EQ(pieces[1].size(), 952u);
    }
}

// A missing file and one locked by another holder are reported alike. In both cases the server has
// already accepted STOR, so its final reply must still be read before the next send can start on
// the same connection.
TEST_F(Transfers, SendOfAFileThatCannotBeOpened) {
    WriteFile(dir.File("locked.txt"), "busy");
    // A lock taken with flock belongs to the open file description, so it also stands against a
    // second open in this same process. The descriptor stays open until both sends are over, since
    // closing it releases the lock.
    const int holder = ::open(dir.File("locked.txt").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0); // another program holds it
    const struct {
        std::string path;
    } cases[] = {{dir.File("missing.txt")}, {dir.File("locked.txt")}};
    // The script is built in a loop because both sends run the same dialogue over one login. The
    // 425 follows the 150 after a pause, so the two normally arrive apart.
    CFtpScript script = LoggedInScript();
    for (int i = 0; i < 2; ++i)
        script.Expect("PORT")
            .Send("200 ok\r\n")
            .Expect("TYPE I")
            .Send("200 ok\r\n")
            .Expect("STOR")
            .Send("150 ok\r\n")
            .Pause(std::chrono::milliseconds(100))
            .Send("425 Can't open data connection\r\n");
    CScriptedFtpServer server(script);
    Connect(server);
    for (const auto& c : cases) {
        session.PostTransfer(MsgSend, 15, SendRecord('I'), "up.txt", c.path);
        CommMessage* reply = session.NextReply();
        ASSERT_NE(reply, nullptr);
        // The local error is the one reported, although the server's 425 is a refusal of its own.
        EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(ErrorLocal, 2026)) << c.path;
        // This item holds the engine's own text with the local path here, and not the words of the
        // server's 425.
        EXPECT_EQ(reply->GetText(ItemServerReply),
                  c.path +
                      "\ncould not be opened\nCheck that it is not in use by another application");
        CCommsSession::Done(reply);
    }
    ::close(holder);
}

// The server already has 3072 bytes, three whole kilobytes, so only the remaining 1928 of the 5000
// go over the data connection.
TEST_F(Transfers, SendResumesAtTheRestartOffset) {
    const std::string file = Pattern(5000);
    WriteFile(dir.File("up.bin"), file);
    CScriptedFtpServer server(LoggedInScript()
                                  .Expect("PORT")
                                  .Send("200 ok\r\n")
                                  .Expect("TYPE I")
                                  .Send("200 ok\r\n")
                                  .Expect("REST 3072")
                                  .Send("350 ok\r\n")
                                  .Expect("STOR up.bin")
                                  .Send("150 ok\r\n")
                                  .AcceptPortAndReceive()
                                  .Send("226 ok\r\n"));
    Connect(server);
    session.PostTransfer(MsgSend, 15, SendRecord('I', 3072, 500), "up.bin", dir.File("up.bin"));
    CommMessage* reply = session.NextReply();
    EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(0, 0)) << session.LogWindow().Text();
    EXPECT_EQ(reply->totals.bytes, 5000u); // the bytes already there count, as the display does
    CCommsSession::Done(reply);
    ASSERT_EQ(server.Received().size(), 1u); // recorded before the final reply went out
    // Compared with the end of the file, so sending from the start or from a wrong offset fails.
    EXPECT_EQ(server.Received()[0], file.substr(3072));
}

// A send resumed past 4 GiB of a sparse local file: only what lies after the offset goes.
TEST_F(Transfers, SendResumesPast4GiB) {
    // One kilobyte past 4 GiB is 4294968320, the number spelled out in the script. Cut to 32 bits
    // it would be just 1024, which is a believable offset and so a good one to catch a lost upper
    // half.
    constexpr std::int64_t kOffset = (4ll << 30) + 1024;
    const std::string tail = Pattern(2000);
    {
        // The file is created empty, stretched to the offset as a hole, and then gets its tail.
        // Each stream is a temporary that closes at the end of its statement, so the bytes are
        // written out before the next step.
        std::ofstream(dir.File("up.iso"), std::ios::binary) << "";
        std::filesystem::resize_file(dir.File("up.iso"), kOffset);
        // Append mode is needed here: opening for output alone would empty the file and lose the
        // hole.
        std::ofstream(dir.File("up.iso"), std::ios::binary | std::ios::app) << tail;
    }
    CScriptedFtpServer server(LoggedInScript()
                                  .Expect("PORT")
                                  .Send("200 ok\r\n")
                                  .Expect("TYPE I")
                                  .Send("200 ok\r\n")
                                  .Expect("REST 4294968320")
                                  .Send("350 ok\r\n")
                                  .Expect("STOR up.iso")
                                  .Send("150 ok\r\n")
                                  .AcceptPortAndReceive()
                                  .Send("226 ok\r\n"));
    Connect(server);
    session.PostTransfer(MsgSend, 15, SendRecord('I', kOffset, 500), "up.iso", dir.File("up.iso"));
    CommMessage* reply = session.NextReply();
    EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(0, 0)) << session.LogWindow().Text();
    // The total is the offset plus the 2000 bytes of this send, a sum that needs 64 bits.
    EXPECT_EQ(reply->totals.bytes, static_cast<std::uint64_t>(kOffset + 2000));
    CCommsSession::Done(reply);
    ASSERT_EQ(server.Received().size(), 1u);
    // Only the tail was sent; nothing of the hole before the offset goes over the wire.
    EXPECT_TRUE(server.Received()[0] == tail);
}

TEST_F(Transfers, RefusalsAfterTheDataAreAborts) {
    // A listing and a send whose final reply refuses: the request carries the abort message.
    CScriptedFtpServer server(LoggedInScript()
                                  .Expect("PORT")
                                  .Send("200 ok\r\n")
                                  .Expect("TYPE A")
                                  .Send("200 ok\r\n")
                                  .Expect("CWD /pub")
                                  .Send("250 ok\r\n")
                                  .Expect("LIST")
                                  .Send("150 ok\r\n")
                                  .AcceptPortAndSend("drwxr-xr-x 2 0 0 4096 Jan 05 1997 win\r\n")
                                  .Send("451 Listing interrupted\r\n")
                                  .Expect("PORT")
                                  .Send("200 ok\r\n")
                                  .Expect("TYPE A")
                                  .Send("200 ok\r\n")
                                  .Expect("STOR notes.txt")
                                  .Send("150 ok\r\n")
                                  .AcceptPortAndReceive()
                                  .Send("452 Disk full\r\n"));
    Connect(server);
    // The refusal at the end of this listing must leave the connection in order, since the send
    // below goes on over the same login.
    CCommsSession::Listing listing = session.Refresh("/pub");
    EXPECT_EQ(CCommsSession::Error(listing.reply), ErrorPair(ErrorRefused, 2045));
    EXPECT_EQ(listing.reply->GetText(ItemServerReply), "Listing interrupted\r\n");
    // The one entry arrived before the refusal, so the requester has it although the request as a
    // whole failed.
    EXPECT_EQ(listing.entries.size(), 1u); // what came is still posted
    CCommsSession::Done(listing.reply);

    // One line ends with a bare LF and the other with CR LF, so both cases of the conversion are
    // covered in one send.
    WriteFile(dir.File("notes.txt"), "some notes\nend\r\n");
    session.PostTransfer(MsgSend, 15, SendRecord('A'), "notes.txt", dir.File("notes.txt"));
    CommMessage* reply = session.NextReply();
    EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(ErrorRefused, 2089));
    // The server's words come back without their code, so the user can see why the send was
    // aborted.
    EXPECT_EQ(reply->GetText(ItemServerReply), "Disk full\r\n");
    CCommsSession::Done(reply);
    // ASCII goes out with CR LF line ends, an existing CR LF is not doubled.
    EXPECT_EQ(server.Received(), std::vector<std::string>{"some notes\r\nend\r\n"});
}

// While a retrieve waits for its data, a connection from an address other than the server's comes
// in first. It must be closed without ending the wait, so that the server's own connection is
// still accepted afterwards.
TEST_F(Transfers, DataFromAnotherAddressIsTurnedAway) {
    const std::string file = Pattern(2000);
    CScriptedFtpServer server(LoggedInScript()
                                  .StartRetrieve('I')
                                  .Send("150 ok\r\n")
                                  .ConnectFromOtherAddress()
                                  .AcceptPortAndSend(file)
                                  .Send("226 ok\r\n"));
    Connect(server);
    session.PostTransfer(MsgRetrieve, 9, RetrieveRecord('I'), "/f.bin", dir.File("f.bin"));
    CommMessage* reply = session.NextReply();
    // The retrieve ends without an error: the connection turned away is not counted as a failure
    // of the transfer.
    EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(0, 0)) << session.LogWindow().Text();
    CCommsSession::Done(reply);
    // Every byte is from the server's own connection, with nothing added or lost through the
    // earlier one.
    EXPECT_EQ(ReadFile(dir.File("f.bin")), file);
    // A retrieve uploads nothing, so the only thing recorded here is the script's own note that
    // the other connection was closed.
    EXPECT_EQ(server.Received(), std::vector<std::string>{"intruder turned away"});
}

} // namespace
