/*
 * Runs listings, transfers, folder commands and stats over a logged-in session with a real sshd,
 * and compares the outcome with the files on the server's side. A test puts files in place, calls
 * LoggedIn(), builds an operation for a full path and hands it to RunSftpOperation, then reads the
 * operation's results or its Error(). Transfers pass their bytes through callbacks, which
 * Collected and SourceOf provide from memory. The server is shared by the suite, so the tests work
 * under different folder names. Several tests run one more operation after a failure, to show that
 * the session survived it.
 */
#include <poll.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "common/string_ids.h"
#include "engine/sftp/sftp_command.h"
#include "engine/sftp/sftp_list.h"
#include "engine/sftp/sftp_transfer.h"
#include "tests/engine/sftp/sftp_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kStamp = 981173106; // 2001-02-03 04:05:06 UTC

// lutimes changes a link itself where utimes would change its target. The ASSERT leaves only this
// function, so the calling test runs on after a failure.
void SetTime(const fs::path& path, std::int64_t seconds) {
    const timeval times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    ASSERT_EQ(::lutimes(path.c_str(), times), 0) << path;
}

// Lets a failed comparison print a word instead of a number. The switch has no default, so a
// compiler can warn when a new kind is missing here.
const char* KindName(SftpEntryKind kind) {
    switch (kind) {
    case SftpEntryKind::File:
        return "file";
    case SftpEntryKind::Folder:
        return "folder";
    case SftpEntryKind::FileLink:
        return "file link";
    case SftpEntryKind::FolderLink:
        return "folder link";
    case SftpEntryKind::BrokenLink:
        return "broken link";
    case SftpEntryKind::Other:
        return "other";
    }
    return "?";
}

// What a retrieve wrote, in the order it came.
struct Collected {
    std::string bytes;
    // The callback holds a pointer to this object, which must outlive the operation and stay where
    // it is. Returning true lets the retrieve go on; false ends it as a local failure, as
    // TransferFailures checks.
    SftpSink Sink() {
        return [this](std::string_view part) {
            bytes.append(part);
            return true;
        };
    }
};

// Serves `bytes` in pieces of at most `piece` bytes, as a local file would in reads.
SftpSource SourceOf(const std::string& bytes, std::size_t piece = 100000) {
    // Shared, so that copies of the callback go on from one common position. The bytes are held by
    // reference: the caller's string must outlive the send, which is why callers pass named
    // strings.
    auto at = std::make_shared<std::size_t>(0);
    return [&bytes, at, piece](char* into, std::size_t capacity) -> std::ptrdiff_t {
        // With 250000 bytes and room for more than a piece each time, the calls return 100000,
        // 100000, 50000 and then 0, which marks the end.
        const std::size_t n = std::min({capacity, piece, bytes.size() - *at});
        std::memcpy(into, bytes.data() + *at, n);
        *at += n;
        return static_cast<std::ptrdiff_t>(n);
    };
}

} // namespace

TEST_F(SftpServerTest, ListingWithLinksNamesAndTimes) {
    CSshdServer& server = Server();
    server.PutFile("tree/plain.txt", "hello");
    server.PutFile("tree/with  two spaces .txt", "ab");
    // The literal is split because a hex escape takes in every hex digit after it: "\xb6de" would
    // be read as one escape.
    server.PutFile("tree/\xc3\xbcnic\xc3\xb6"
                   "de \xe2\x82\xac.txt",
                   "utf8");
    server.PutFile("tree/latin1-\xe9.txt", "x"); // not UTF-8: the bytes must come back as they are
    server.PutFolder("tree/sub");
    server.PutFile("tree/sub/inside", "");
    server.PutLink("tree/to-file", "plain.txt");
    server.PutLink("tree/to-folder", "sub");
    // The target does not exist, yet the listing must still return the entry, with its target
    // text.
    server.PutLink("tree/broken", "nowhere");
    server.PutLink("tree/absolute-to-folder", server.PathOf("tree/sub").string());
    // A sparse file past 4 GiB: its size must arrive in all 64 bits.
    const fs::path big = server.PathOf("tree/big.iso");
    {
        WriteBytes(big, "");
        // Extends the file without writing data. Cut to 32 bits the size would arrive as
        // 705032827.
        fs::resize_file(big, 5'000'000'123ULL);
    }
    // Done last, because creating entries in a folder or resizing a file sets a new modification
    // time.
    for (const char* name : {"plain.txt", "sub", "to-file", "big.iso"})
        SetTime(server.PathOf(std::string("tree/") + name), kStamp);

    auto connection = LoggedIn();
    ASSERT_TRUE(connection);
    CSftpList list(server.PathOf("tree").string());
    ASSERT_EQ(RunSftpOperation(*connection, list), SftpStatus::Done) << list.Error().text;

    // Keyed by name because the order of a listing is not fixed. Two entries of one name would
    // merge here, which the count of list.Entries() below still catches.
    std::map<std::string, SftpEntry> byName;
    for (const auto& entry : list.Entries())
        byName[entry.name] = entry;
    struct Expected {
        std::string name;
        SftpEntryKind kind;
        std::uint64_t size; // checked for files and file links
        std::string target;
    };
    const std::vector<Expected> expected = {
        {"plain.txt", SftpEntryKind::File, 5, ""},
        {"with  two spaces .txt", SftpEntryKind::File, 2, ""},
        {"\xc3\xbcnic\xc3\xb6"
         "de \xe2\x82\xac.txt",
         SftpEntryKind::File, 4, ""},
        {"latin1-\xe9.txt", SftpEntryKind::File, 1, ""},
        {"sub", SftpEntryKind::Folder, 0, ""},
        {"to-file", SftpEntryKind::FileLink, 5, "plain.txt"},
        {"to-folder", SftpEntryKind::FolderLink, 0, "sub"},
        {"broken", SftpEntryKind::BrokenLink, 0, "nowhere"},
        {"absolute-to-folder", SftpEntryKind::FolderLink, 0, server.PathOf("tree/sub").string()},
        {"big.iso", SftpEntryKind::File, 5'000'000'123ULL, ""},
    };
    // The file inside "sub" is not among the expected entries, so this also shows that the listing
    // does not descend into folders.
    EXPECT_EQ(list.Entries().size(), expected.size());
    // A server's reply may include the folder itself and its parent; neither may reach the caller.
    EXPECT_EQ(byName.count("."), 0u);
    EXPECT_EQ(byName.count(".."), 0u);
    for (const auto& want : expected) {
        SCOPED_TRACE(want.name);
        // Must come before the lookup, since operator[] would quietly add an empty entry for a
        // missing name.
        ASSERT_EQ(byName.count(want.name), 1u);
        const SftpEntry& got = byName[want.name];
        EXPECT_STREQ(KindName(got.kind), KindName(want.kind));
        // Sizes of folders, folder links and broken links are not compared; the zeros in the table
        // only fill the field.
        if (want.kind == SftpEntryKind::File || want.kind == SftpEntryKind::FileLink) {
            EXPECT_TRUE(got.hasSize);
            EXPECT_EQ(got.size, want.size);
        }
        // Links must return the text they were made with, relative or absolute; for other entries
        // it must be empty.
        EXPECT_EQ(got.linkTarget, want.target);
    }
    // Times are UTC seconds; a link's own time is the link's, not its target's.
    EXPECT_EQ(byName["plain.txt"].modified, kStamp);
    EXPECT_EQ(byName["sub"].modified, kStamp);
    EXPECT_EQ(byName["big.iso"].modified, kStamp);
    EXPECT_EQ(byName["to-file"].modified, kStamp);
    EXPECT_NE(Log().find("List " + server.PathOf("tree").string()), std::string::npos) << Log();
}

// A folder that is missing and one that may not be read must fail with different messages, both
// classed as refused by the server and not as a broken connection.
TEST_F(SftpServerTest, ListingFailures) {
    CSshdServer& server = Server();
    server.PutFolder("locked");
    fs::permissions(server.PathOf("locked"), fs::perms::none);
    auto connection = LoggedIn();
    ASSERT_TRUE(connection);
    struct Case {
        const char* name;
        std::string path;
        unsigned messageId;
    };
    const std::vector<Case> cases = {
        {"Missing", server.PathOf("missing").string(), IDS_SFTP_NO_SUCH_FILE},
        {"NotReadable", server.PathOf("locked").string(), IDS_SFTP_PERMISSION_DENIED},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        CSftpList list(test.path);
        ASSERT_EQ(RunSftpOperation(*connection, list), SftpStatus::Failed);
        EXPECT_EQ(list.Error().errorClass, SftpErrorClass::Refused);
        EXPECT_EQ(list.Error().messageId, test.messageId) << list.Error().text;
    }
    // The session goes on after a refusal.
    server.PutFile("after/one", "1");
    // Runs on the same connection that has just been refused twice.
    CSftpList after(server.PathOf("after").string());
    EXPECT_EQ(RunSftpOperation(*connection, after), SftpStatus::Done);
    EXPECT_EQ(after.Entries().size(), 1u);
    // Gives the owner access again, so the folder can be opened and removed later.
    fs::permissions(server.PathOf("locked"), fs::perms::owner_all);
}

// Each size is retrieved whole and from an offset, and sent whole and from an offset onto the
// file's first part; the bytes are compared every time.
TEST_F(SftpServerTest, RetrieveAndSendBytesIdentical) {
    CSshdServer& server = Server();
    auto connection = LoggedIn();
    ASSERT_TRUE(connection);
    struct Case {
        const char* name;
        std::size_t size;
        std::size_t offset; // for the resumed runs
    };
    // OneByte resumes at offset 1 of 1, the very end of the file: nothing is left to move and the
    // transfer must still succeed. SeveralMiB has 5242887 bytes and resumes at 1048579, leaving
    // 4194308, so neither end falls on a round boundary.
    const std::vector<Case> cases = {
        {"Empty", 0, 0},
        {"OneByte", 1, 1},
        {"OneWindowExactly", kSftpWindow, kSftpWindow / 2},
        {"SeveralMiB", 5 * 1024 * 1024 + 7, 1024 * 1024 + 3},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // The size is the seed too, so each row has its own pattern and bytes left from another
        // row would not match.
        const std::string bytes = PatternBytes(test.size, static_cast<unsigned>(test.size));
        const std::string remote = std::string("transfer/") + test.name;
        server.PutFile(remote, bytes);

        Collected whole;
        CSftpRetrieve retrieve(server.PathOf(remote).string(), 0, whole.Sink());
        ASSERT_EQ(RunSftpOperation(*connection, retrieve), SftpStatus::Done)
            << retrieve.Error().text;
        // Compared inside EXPECT_TRUE so that a failure prints two sizes and not megabytes of
        // binary data.
        EXPECT_TRUE(whole.bytes == bytes) << whole.bytes.size() << " bytes of " << bytes.size();
        EXPECT_EQ(retrieve.Transferred(), bytes.size());

        Collected tail;
        CSftpRetrieve resumed(server.PathOf(remote).string(), test.offset, tail.Sink());
        ASSERT_EQ(RunSftpOperation(*connection, resumed), SftpStatus::Done) << resumed.Error().text;
        // No offset in the table is larger than its size; substr would throw if one were. An
        // offset equal to the size gives an empty string.
        EXPECT_TRUE(tail.bytes == bytes.substr(test.offset))
            << tail.bytes.size() << " bytes of " << bytes.size() - test.offset;

        const std::string sent = remote + ".sent";
        // For the two smallest rows this file is longer than what is sent, so a send from 0 that
        // did not cut it short would leave old text at the end.
        server.PutFile(sent, "an older, longer file that the send must replace entirely " +
                                 std::string(100, 'z'));
        CSftpSend send(server.PathOf(sent).string(), 0, SourceOf(bytes));
        ASSERT_EQ(RunSftpOperation(*connection, send), SftpStatus::Done) << send.Error().text;
        EXPECT_TRUE(server.ReadFile(sent) == bytes) << server.ReadFile(sent).size();
        EXPECT_EQ(send.Transferred(), bytes.size());

        const std::string resumedName = remote + ".resumed";
        // The server already holds the first part, which a send with an offset must keep and
        // continue.
        server.PutFile(resumedName, bytes.substr(0, test.offset));
        const std::string rest = bytes.substr(test.offset);
        // The source delivers only what comes after the offset; the send does not skip any of its
        // bytes.
        CSftpSend resumeSend(server.PathOf(resumedName).string(), test.offset, SourceOf(rest));
        ASSERT_EQ(RunSftpOperation(*connection, resumeSend), SftpStatus::Done)
            << resumeSend.Error().text;
        EXPECT_TRUE(server.ReadFile(resumedName) == bytes) << server.ReadFile(resumedName).size();
    }
    // The log gathers all rows; this line belongs to the resumed retrieve of OneByte.
    EXPECT_NE(Log().find("Retrieve " + server.PathOf("transfer/OneByte").string() + " from byte 1"),
              std::string::npos)
        << Log();
}

// Five transfers fail in turn on one connection, each for another reason, and a last retrieve must
// then still work. The error class tells a refusal by the server from a failure on this side.
TEST_F(SftpServerTest, TransferFailures) {
    CSshdServer& server = Server();
    server.PutFile("fail/source", "some bytes");
    server.PutFolder("fail/read-only");
    // Mode 0555 allows reading and entering the folder but not creating a file in it.
    fs::permissions(server.PathOf("fail/read-only"), static_cast<fs::perms>(0555));
    auto connection = LoggedIn();
    ASSERT_TRUE(connection);

    Collected nothing;
    CSftpRetrieve missing(server.PathOf("fail/missing").string(), 0, nothing.Sink());
    EXPECT_EQ(RunSftpOperation(*connection, missing), SftpStatus::Failed);
    EXPECT_EQ(missing.Error().messageId, IDS_SFTP_NO_SUCH_FILE);
    EXPECT_EQ(missing.Error().errorClass, SftpErrorClass::Refused);

    // A sink that cannot write stops the retrieve as a local failure; the session goes on.
    CSftpRetrieve refusedLocally(server.PathOf("fail/source").string(), 0,
                                 [](std::string_view) { return false; });
    EXPECT_EQ(RunSftpOperation(*connection, refusedLocally), SftpStatus::Failed);
    EXPECT_EQ(refusedLocally.Error().errorClass, SftpErrorClass::Local);
    EXPECT_EQ(refusedLocally.Error().messageId, IDS_SFTP_LOCAL_FAILED);

    const std::string bytes = "x";
    CSftpSend denied(server.PathOf("fail/read-only/new").string(), 0, SourceOf(bytes));
    EXPECT_EQ(RunSftpOperation(*connection, denied), SftpStatus::Failed);
    EXPECT_EQ(denied.Error().messageId, IDS_SFTP_PERMISSION_DENIED) << denied.Error().text;
    // A negative count from the source reports a failed read, as opposed to 0 for the end. The
    // send must blame the local side for it.
    CSftpSend brokenSource(server.PathOf("fail/partial").string(), 0,
                           [](char*, std::size_t) -> std::ptrdiff_t { return -1; });
    EXPECT_EQ(RunSftpOperation(*connection, brokenSource), SftpStatus::Failed);
    EXPECT_EQ(brokenSource.Error().errorClass, SftpErrorClass::Local);

    // A write the server refuses half way (its disk is full) fails as refused, and the file is
    // closed so that the session goes on.
    const std::string plenty = PatternBytes(3 * 1024 * 1024, 5);
    // On Linux this device opens normally and then fails every write for lack of space, so the
    // refusal comes only once data is being sent.
    CSftpSend full("/dev/full", 0, SourceOf(plenty));
    EXPECT_EQ(RunSftpOperation(*connection, full), SftpStatus::Failed);
    EXPECT_EQ(full.Error().errorClass, SftpErrorClass::Refused) << full.Error().text;
    // SFTP as OpenSSH speaks it has no status of its own for a full disk, so the general failure
    // arrives.
    EXPECT_EQ(full.Error().messageId, IDS_SFTP_FAILURE) << full.Error().text;

    Collected after;
    CSftpRetrieve works(server.PathOf("fail/source").string(), 0, after.Sink());
    EXPECT_EQ(RunSftpOperation(*connection, works), SftpStatus::Done) << works.Error().text;
    EXPECT_EQ(after.bytes, "some bytes");
    fs::permissions(server.PathOf("fail/read-only"), fs::perms::owner_all);
}

// The commands run in table order on the same files, and each row relies on what the earlier ones
// left behind.
TEST_F(SftpServerTest, FolderMaintenance) {
    CSshdServer& server = Server();
    server.PutFile("work/old name", "content");
    server.PutFile("work/full/inside", "1");
    auto connection = LoggedIn();
    ASSERT_TRUE(connection);
    const auto path = [&](const char* name) { return server.PathOf(name).string(); };
    struct Case {
        const char* name;
        // Running a command changes it, as it keeps its own error, so the loop takes the rows by
        // non-const reference.
        CSftpCommand command;
        unsigned messageId; // 0: succeeds
    };
    // The folder is made once and refused the second time; the file is renamed into it, so its old
    // name is then missing. RemoveFolder succeeds at the end only because Delete has emptied the
    // folder. Building the commands sends nothing, as they are not yet given a connection.
    std::vector<Case> cases = {
        {"MakeFolder", CSftpCommand::MakeFolder(path("work/new folder")), 0},
        {"MakeExistingFolder", CSftpCommand::MakeFolder(path("work/new folder")), IDS_SFTP_FAILURE},
        {"Rename", CSftpCommand::Rename(path("work/old name"), path("work/new folder/renamed")), 0},
        {"RenameMissing", CSftpCommand::Rename(path("work/old name"), path("work/other")),
         IDS_SFTP_NO_SUCH_FILE},
        {"RemoveFolderNotEmpty", CSftpCommand::RemoveFolder(path("work/full")), IDS_SFTP_FAILURE},
        {"Delete", CSftpCommand::Delete(path("work/new folder/renamed")), 0},
        {"DeleteMissing", CSftpCommand::Delete(path("work/new folder/renamed")),
         IDS_SFTP_NO_SUCH_FILE},
        {"RemoveFolder", CSftpCommand::RemoveFolder(path("work/new folder")), 0},
    };
    for (auto& test : cases) {
        SCOPED_TRACE(test.name);
        const SftpStatus status = RunSftpOperation(*connection, test.command);
        if (test.messageId == 0) {
            EXPECT_EQ(status, SftpStatus::Done) << test.command.Error().text;
        } else {
            EXPECT_EQ(status, SftpStatus::Failed);
            EXPECT_EQ(test.command.Error().errorClass, SftpErrorClass::Refused);
            EXPECT_EQ(test.command.Error().messageId, test.messageId) << test.command.Error().text;
        }
    }
    // The server's disk is checked too, so a command that reported success without effect would
    // show. The folder that was not empty must still have its file.
    EXPECT_FALSE(server.Exists("work/old name"));
    EXPECT_FALSE(server.Exists("work/new folder"));
    EXPECT_TRUE(server.Exists("work/full/inside"));
    EXPECT_NE(
        Log().find("Rename " + path("work/old name") + " to " + path("work/new folder/renamed")),
        std::string::npos)
        << Log();
}

// A link must be reported as a link while its size is that of the file it leads to. A link to
// nothing is still an entry and succeeds; only a name that does not exist at all fails.
TEST_F(SftpServerTest, StatFollowsLinksOnce) {
    CSshdServer& server = Server();
    server.PutFile("stat/file", "12345");
    server.PutFolder("stat/folder");
    server.PutLink("stat/file-link", "file");
    server.PutLink("stat/folder-link", "folder");
    server.PutLink("stat/broken", "gone");
    auto connection = LoggedIn();
    ASSERT_TRUE(connection);
    const std::vector<std::pair<const char*, SftpEntryKind>> cases = {
        {"stat/file", SftpEntryKind::File},
        {"stat/folder", SftpEntryKind::Folder},
        {"stat/file-link", SftpEntryKind::FileLink},
        {"stat/folder-link", SftpEntryKind::FolderLink},
        {"stat/broken", SftpEntryKind::BrokenLink},
    };
    for (const auto& [name, kind] : cases) {
        SCOPED_TRACE(name);
        CSftpStat stat(server.PathOf(name).string());
        ASSERT_EQ(RunSftpOperation(*connection, stat), SftpStatus::Done) << stat.Error().text;
        EXPECT_STREQ(KindName(stat.Entry().kind), KindName(kind));
        if (kind == SftpEntryKind::File || kind == SftpEntryKind::FileLink) {
            // The target holds 5 bytes, while the link's own size would be 4, the length of its
            // text "file".
            EXPECT_EQ(stat.Entry().size, 5u);
        }
    }
    CSftpStat missing(server.PathOf("stat/missing").string());
    EXPECT_EQ(RunSftpOperation(*connection, missing), SftpStatus::Failed);
    EXPECT_EQ(missing.Error().messageId, IDS_SFTP_NO_SUCH_FILE);
}

// A connection that breaks under a session makes its next request fail as a lost connection.
TEST_F(SftpServerTest, LostConnectionIsAConnectionError) {
    CSshdServer& server = Server();
    server.PutFile("lost/file", "bytes");
    auto connection = LoggedIn();
    ASSERT_TRUE(connection);
    ::shutdown(connection->Socket(), SHUT_RDWR);
    // shutdown() ends traffic both ways but leaves the descriptor open, so the connection still
    // holds a valid socket and finds the loss only when it uses it.
    Collected got;
    CSftpRetrieve retrieve(server.PathOf("lost/file").string(), 0, got.Sink());
    EXPECT_EQ(RunSftpOperation(*connection, retrieve, 5000), SftpStatus::Failed);
    // Must differ from Refused, after which a session can go on; this one cannot.
    EXPECT_EQ(retrieve.Error().errorClass, SftpErrorClass::Connection);
    EXPECT_EQ(retrieve.Error().messageId, IDS_SFTP_CONNECTION_LOST) << retrieve.Error().text;
}

// A transfer cancelled half way ends as Cancelled, and the same session then moves other files
// whole: nothing of the stopped transfer is left in it.
TEST_F(SftpServerTest, CancelledTransferLeavesTheSessionUsable) {
    CSshdServer& server = Server();
    const std::string big = PatternBytes(12 * 1024 * 1024, 3);
    const std::string small = PatternBytes(300 * 1000 + 1, 4);
    server.PutFile("cancel/big", big);
    server.PutFile("cancel/small", small);
    auto connection = LoggedIn();
    ASSERT_TRUE(connection);
    // Steps the operation by hand, because RunSftpOperation gives no chance to cancel in the
    // middle. Before each step it asks whether the moment has come, cancels once, and goes on
    // stepping until the operation itself reports its end, which gives it the steps it needs to
    // wind up.
    const auto driveCancelled = [&](CSftpOperation& operation, const std::function<bool()>& when) {
        bool cancelled = false;
        for (int steps = 0;; ++steps) {
            if (!cancelled && when()) {
                operation.Cancel();
                cancelled = true;
            }
            const SftpStep step = operation.Step(*connection);
            if (step.status == SftpStatus::Done || step.status == SftpStatus::Failed)
                return step.status;
            if (step.status == SftpStatus::WouldBlock) {
                // Waits for the events the step asked for, at most 20 seconds. A timeout or poll
                // error returns Failed too, so the callers also check for the Cancelled class to
                // tell the two apart.
                pollfd wait{connection->Socket(), step.events, 0};
                if (::poll(&wait, 1, 20000) <= 0)
                    return SftpStatus::Failed;
            }
        }
    };

    Collected partial;
    CSftpRetrieve retrieve(server.PathOf("cancel/big").string(), 0, partial.Sink());
    // The sink fills partial between steps, so the cancel comes after the first MiB of 12 has
    // arrived.
    EXPECT_EQ(driveCancelled(retrieve, [&] { return partial.bytes.size() > 1024 * 1024; }),
              SftpStatus::Failed);
    EXPECT_EQ(retrieve.Error().errorClass, SftpErrorClass::Cancelled);
    // Shows that the transfer really stopped early and did not run to its end before the cancel
    // took effect.
    EXPECT_LT(partial.bytes.size(), big.size());

    std::size_t pulled = 0;
    const std::string stopped = big;
    // Fills the whole buffer on each call, where SourceOf would stop at its piece size.
    CSftpSend send(server.PathOf("cancel/sent").string(), 0,
                   [&](char* into, std::size_t capacity) -> std::ptrdiff_t {
                       const std::size_t n = std::min(capacity, stopped.size() - pulled);
                       std::memcpy(into, stopped.data() + pulled, n);
                       pulled += n;
                       return static_cast<std::ptrdiff_t>(n);
                   });
    // Goes by what the send counts as transferred, not by what it has pulled from the source,
    // which may be ahead.
    EXPECT_EQ(driveCancelled(send, [&] { return send.Transferred() > 1024 * 1024; }),
              SftpStatus::Failed);
    EXPECT_EQ(send.Error().errorClass, SftpErrorClass::Cancelled);

    Collected whole;
    CSftpRetrieve again(server.PathOf("cancel/small").string(), 0, whole.Sink());
    // A late reply to the stopped transfers that was taken for this one's would show as wrong
    // bytes or a failure.
    ASSERT_EQ(RunSftpOperation(*connection, again), SftpStatus::Done) << again.Error().text;
    EXPECT_TRUE(whole.bytes == small) << whole.bytes.size();
    CSftpSend sendAgain(server.PathOf("cancel/small.sent").string(), 0, SourceOf(small));
    ASSERT_EQ(RunSftpOperation(*connection, sendAgain), SftpStatus::Done) << sendAgain.Error().text;
    EXPECT_TRUE(server.ReadFile("cancel/small.sent") == small);
    CSftpList list(server.PathOf("cancel").string());
    ASSERT_EQ(RunSftpOperation(*connection, list), SftpStatus::Done) << list.Error().text;
    // The four are big, small, small.sent and sent: the cancelled send leaves its unfinished file
    // on the server.
    EXPECT_EQ(list.Entries().size(), 4u);
    // A session that has been through two cancels must still close in order, and is not ready
    // afterwards.
    EXPECT_EQ(RunSftpClose(*connection), SftpStatus::Done);
    EXPECT_FALSE(connection->IsReady());
}
