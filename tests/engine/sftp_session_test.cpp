/*
 * Drives SFTP sessions end to end against a real sshd: listings, transfers, file and folder
 * commands, modification times, host key questions, and password and passphrase logins. A test
 * gives a CCommsSession its server, posts requests and reads what comes back, then compares the
 * reply's error pair and, where it matters, the files on either side. Questions arrive through the
 * same NextReply() as final replies and have to be answered before the final one comes. The sshd
 * is shared by the suite, so tests keep to their own names on it, while known-hosts and local
 * files live in a folder per test.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "common/string_ids.h"
#include "engine/partial_file.h"
#include "tests/support/comms_session.h"
#include "tests/support/sshd_server.h"
#include "tests/support/temp_dir.h"

namespace {

// Makes repeatable pseudo-random content: the same size and seed give the same bytes, so a test
// can compare whole files without storing them. The state wraps modulo 2^32, and each byte is
// taken from its top eight bits because the low bits of such a generator repeat after short
// periods.
std::string Bytes(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    std::uint32_t state = seed * 2654435761U + 1;
    for (auto& byte : bytes) {
        state = state * 1664525U + 1013904223U;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

// Reads the whole file unchanged. A file that cannot be opened gives an empty string, just as an
// empty file does.
std::string ReadLocal(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

std::string Slurp(const std::filesystem::path& path) {
    return ReadLocal(path.string());
}

// One real sshd for the suite; per test a comms thread whose SFTP sessions keep their
// known-hosts files in the test's own folder and log in with the server's client key.
class SftpSessionTest : public ::testing::Test {
protected:
    // Starts the server only where it can run. Otherwise s_server stays null, and SetUp() skips
    // each test before its body could use the pointer.
    static void SetUpTestSuite() {
        if (CSshdServer::Unavailable().empty())
            s_server = new CSshdServer;
    }
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override {
        // Unavailable() gives the reason as text, and empty text means sshd can be used. A skip in
        // SetUp() also keeps the test body from running.
        if (auto why = CSshdServer::Unavailable(); !why.empty())
            GTEST_SKIP() << why;
        std::filesystem::create_directories(m_dir.Path() / "dot-ssh");
    }

    CSshdServer& Server() { return *s_server; }
    // Gives only the path. The tests expect the file after a host key was accepted and expect it
    // to be absent after a key was turned down.
    std::string OwnKnownHosts() const { return m_dir.File("own/known_hosts"); }
    std::string KnownLine(const std::string& keyLine) const {
        return "[127.0.0.1]:" + std::to_string(s_server->Port()) + " " + keyLine + "\n";
    }
    // Puts the server's key (or `keyLine`) on record in the user's known_hosts.
    void KnowHost(const std::string& keyLine = {}) {
        // Opening truncates the file, so it holds exactly one key however often this is called.
        // The temporary stream closes at the end of the statement, before a session can read the
        // file.
        std::ofstream(m_dir.Path() / "dot-ssh" / "known_hosts")
            << KnownLine(keyLine.empty() ? Server().HostKeyLine() : keyLine);
    }

    // Makes a session that has its files but no server yet; SetSftpServer() has to follow before
    // the first request. With `withKey` false no key file is named, which leaves the login to the
    // password.
    std::unique_ptr<CCommsSession> Session(bool withKey = true) {
        CCommsSession::SftpFiles files;
        files.knownHosts = OwnKnownHosts();
        files.sshFolder = (m_dir.Path() / "dot-ssh").string();
        if (withKey)
            files.keyFiles = {Server().ClientKey().string()};
        auto session = std::make_unique<CCommsSession>(files);
        session->SetTimeout(20);
        return session;
    }
    // Only prepares the login: the host key is put on record first so that no question interrupts,
    // and the empty password leaves the client key to do the work. Tests send their first request
    // straight away, without a MsgConnect before it.
    std::unique_ptr<CCommsSession> LoggedIn() {
        KnowHost();
        auto session = Session();
        session->SetSftpServer("127.0.0.1", Server().User(), "", Server().Port());
        return session;
    }
    std::string Path(const std::string& relative) const {
        return s_server->PathOf(relative).string();
    }

    // Owned by the suite's set-up and tear-down; null whenever sshd is unavailable.
    static CSshdServer* s_server;
    CTempDir m_dir;
};

CSshdServer* SftpSessionTest::s_server = nullptr;

TEST_F(SftpSessionTest, RefreshGivesEntriesAsTheDocumentAppliesThem) {
    Server().PutFolder("tree/sub folder");
    Server().PutFile("tree/plain.txt", "12345");
    Server().PutFile("tree/with space.bin", std::string(70000, 'x'));
    // The name is "été.txt" in UTF-8, which has to come back byte for byte.
    Server().PutFile("tree/\xc3\xa9t\xc3\xa9.txt", "ab");
    Server().PutLink("tree/to-folder", "sub folder");
    Server().PutLink("tree/to-file", "plain.txt");
    Server().PutLink("tree/dangling", "nowhere");
    // A known time, as UTC seconds.
    const timeval times[2] = {{1700000000, 0}, {1700000000, 0}};
    // The time is set after the file was written, since writing would move it again.
    ASSERT_EQ(::utimes(Server().PathOf("tree/plain.txt").c_str(), times), 0);

    auto session = LoggedIn();
    CCommsSession::Listing listing = session->Refresh(Path("tree") + "/");
    ASSERT_NE(listing.reply, nullptr);
    EXPECT_EQ(CCommsSession::Error(listing.reply), ErrorPair(0, 0))
        << listing.reply->GetText(ItemServerReply) << session->LogWindow().Text();
    CCommsSession::Done(listing.reply);

    // Types as the listing gives them: 'd' a folder, 'f' a file, 'l' a link to a folder, 'L' a
    // link to a file or to nothing. A link to a file carries its target's size: "to-file" has 5,
    // the length of "12345", and not 9, the length of the name "plain.txt". The dangling link has
    // 0.
    struct Expected {
        char type;
        std::int64_t size;
    };
    const std::map<std::string, Expected> expected = {
        {"sub folder", {'d', 0}},         {"plain.txt", {'f', 5}},
        {"with space.bin", {'f', 70000}}, {"\xc3\xa9t\xc3\xa9.txt", {'f', 2}},
        {"to-folder", {'l', 0}},          {"to-file", {'L', 5}},
        {"dangling", {'L', 0}},
    };
    std::map<std::string, ListingEntry> got;
    // Keyed by name, so the order in which the server lists the entries does not matter.
    for (const auto& [name, entry] : listing.entries)
        got[name] = entry;
    // Also catches entries nobody expects, such as "." and "..", which the loop over the expected
    // names would not notice.
    ASSERT_EQ(got.size(), expected.size()) << session->LogWindow().Text();
    for (const auto& [name, want] : expected) {
        ASSERT_TRUE(got.count(name)) << name;
        EXPECT_EQ(got[name].type, want.type) << name;
        // Sizes of folders and of links to folders are not compared; their 0 in the table is only
        // a filler.
        if (want.type == 'f' || want.type == 'L') {
            EXPECT_EQ(got[name].size, want.size) << name;
        }
    }
    EXPECT_EQ(got["plain.txt"].date, 1700000000);
    EXPECT_EQ(got["plain.txt"].linksOrSize, 5);
}

TEST_F(SftpSessionTest, RefreshOfAMissingFolderIsRefusedAsOnFtp) {
    auto session = LoggedIn();
    CCommsSession::Listing listing = session->Refresh(Path("no such folder"));
    ASSERT_NE(listing.reply, nullptr);
    // The error is a refusal and not a connection error, which is why the same session can go on
    // to list another folder below.
    EXPECT_EQ(CCommsSession::Error(listing.reply),
              ErrorPair(ErrorRefused, IDS_DIRECTORY_NOT_FOUND));
    CCommsSession::Done(listing.reply);
    // The session is still of use.
    listing = session->Refresh(Path(""));
    ASSERT_NE(listing.reply, nullptr);
    EXPECT_EQ(CCommsSession::Error(listing.reply), ErrorPair(0, 0));
    CCommsSession::Done(listing.reply);
}

TEST_F(SftpSessionTest, RetrievesAndSendsByteIdentical) {
    auto session = LoggedIn();
    // Covers nothing, a single byte and 3 MiB (3 << 20 = 3145728 bytes), which is far more than
    // one SFTP packet carries and so has to be put together from many.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{3 << 20}}) {
        SCOPED_TRACE(size);
        const std::string bytes = Bytes(size, static_cast<unsigned>(size) + 7);
        const std::string name = "get-" + std::to_string(size);
        Server().PutFile(name, bytes);
        const std::string local = m_dir.File(name);
        TransferRecord get;
        get.expectedSize = static_cast<std::int64_t>(size);
        get.sizeKnown = true;
        CommMessage* reply = session->PostTransfer(MsgRetrieve, 40, get, Path(name), local);
        // The pointer from PostTransfer() is not looked at; the outcome is the next message the
        // session delivers.
        reply = session->NextReply();
        ASSERT_NE(reply, nullptr);
        EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(0, 0)) << reply->GetText(ItemServerReply);
        CCommsSession::Done(reply);
        EXPECT_EQ(ReadLocal(local), bytes);
        // After a complete retrieve the data stands under its final name and no partial file stays
        // behind.
        EXPECT_FALSE(std::filesystem::exists(PartialFilePath(local)));

        const std::string sent = "put-" + std::to_string(size);
        TransferRecord put;
        put.direction = TransferDirection::Send;
        // Sends the file that was just retrieved, so the bytes make the full round trip before
        // they are compared with the original on the server.
        session->PostTransfer(MsgSend, 41, put, Path(sent), local);
        reply = session->NextReply();
        ASSERT_NE(reply, nullptr);
        EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(0, 0)) << reply->GetText(ItemServerReply);
        CCommsSession::Done(reply);
        EXPECT_EQ(Server().ReadFile(sent), bytes);
    }
}

TEST_F(SftpSessionTest, ABrokenRetrieveResumesByteIdentical) {
    const std::string bytes = Bytes(4 << 20, 3);
    Server().PutFile("big", bytes);
    auto session = LoggedIn();
    const std::string local = m_dir.File("big");
    // The first attempt is cancelled once some data has come.
    std::atomic<bool> cancelled{false};
    // The callback runs while the test waits in NextReply(), hence the atomic flag. exchange()
    // returns the old value, so only the first report of progress cancels and later ones do
    // nothing.
    session->Listener().OnProgress([&] {
        if (!cancelled.exchange(true))
            session->CancelRequest(77);
    });
    TransferRecord record;
    record.expectedSize = static_cast<std::int64_t>(bytes.size());
    record.sizeKnown = true;
    // The number must be given before the request is posted, because CancelRequest(77) finds the
    // request by it.
    session->NameNextRequest(77);
    session->PostTransfer(MsgRetrieve, 40, record, Path("big"), local);
    CommMessage* reply = session->NextReply();
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(ErrorLocal, IDS_SOCK_INTERRUPTED));
    ASSERT_TRUE(reply->transfer);
    // Copied because the record belongs to the reply, which is handed to Done() next.
    const TransferRecord again = *reply->transfer;
    CCommsSession::Done(reply);
    // An offset of 0 would make the second attempt a plain retrieve and prove nothing about
    // resuming. It also has to be a whole multiple of kRestartUnit.
    EXPECT_GT(again.restartOffset, 0);
    EXPECT_EQ(again.restartOffset % kRestartUnit, 0);
    EXPECT_FALSE(std::filesystem::exists(local)); // the target waits for the whole file
    // The session is declared before `cancelled` and so outlives it; the callback that refers to
    // the flag is removed before the flag goes.
    session->Listener().OnProgress({});

    // Posts the record the broken attempt gave back, with its restart offset, for the same local
    // path. The comparison of all 4 MiB then shows any gap or overlap at the joint.
    session->PostTransfer(MsgRetrieve, 40, again, Path("big"), local);
    reply = session->NextReply();
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(0, 0)) << reply->GetText(ItemServerReply);
    CCommsSession::Done(reply);
    EXPECT_EQ(ReadLocal(local), bytes);
}

TEST_F(SftpSessionTest, FolderAndFileCommands) {
    Server().PutFile("cmd/old name", "x");
    Server().PutFile("cmd/doomed", "y");
    auto session = LoggedIn();
    // One command and the error pair its reply must carry; `arg3` is filled only for a rename, as
    // the new name.
    struct Case {
        std::uint8_t kind;
        std::string arg2, arg3;
        ErrorPair error;
    };
    // The order matters, as the cases share one session and one folder tree. Each command is
    // followed by one that must be refused because of it: the folder already exists, the old name
    // is gone, the file is gone, the folder is gone. "made" has to exist until the deletions at
    // the end.
    const Case cases[] = {
        {MsgNewFolder, Path("cmd/made") + "/", {}, {0, 0}},
        {MsgNewFolder, Path("cmd/made"), {}, {ErrorRefused, IDS_NEW_FOLDER_REFUSED}},
        {MsgRename, Path("cmd/old name"), Path("cmd/new name"), {0, 0}},
        {MsgRename, Path("cmd/old name"), Path("cmd/again"), {ErrorRefused, IDS_RENAME_REFUSED}},
        {MsgDeleteFile, Path("cmd/doomed"), {}, {0, 0}},
        {MsgDeleteFile, Path("cmd/doomed"), {}, {ErrorRefused, IDS_DELETE_REFUSED}},
        {MsgDeleteFolder, Path("cmd/made") + "/", {}, {0, 0}},
        {MsgDeleteFolder, Path("cmd/made"), {}, {ErrorRefused, IDS_DELETE_REFUSED}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.arg2);
        CommMessage* reply = session->Run(c.kind, {}, c.arg2, c.arg3);
        ASSERT_NE(reply, nullptr);
        EXPECT_EQ(CCommsSession::Error(reply), c.error) << reply->GetText(ItemServerReply);
        CCommsSession::Done(reply);
    }
    // Looks at the server itself, so a reply that merely claims success is not enough.
    EXPECT_TRUE(Server().Exists("cmd/new name"));
    EXPECT_FALSE(Server().Exists("cmd/old name"));
    EXPECT_FALSE(Server().Exists("cmd/doomed"));
    EXPECT_FALSE(Server().Exists("cmd/made"));
}

TEST_F(SftpSessionTest, ModificationTimeIsTheStatTime) {
    Server().PutFile("dated", "z");
    const timeval times[2] = {{1600000000, 0}, {1600000000, 0}};
    ASSERT_EQ(::utimes(Server().PathOf("dated").c_str(), times), 0);
    auto session = LoggedIn();
    CommMessage* reply = session->Run(MsgModificationTime, {}, Path("dated"));
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(0, 0));
    const auto* block = reply->FindItem(ItemModificationTime);
    ASSERT_NE(block, nullptr);
    std::int64_t milliseconds = 0;
    // The size is checked before the copy so that it cannot read past the block; memcpy() is used
    // because the block's bytes need not be aligned for a 64-bit integer.
    ASSERT_EQ(block->size(), sizeof milliseconds);
    std::memcpy(&milliseconds, block->data(), sizeof milliseconds);
    // The reply counts milliseconds: 1600000000 s becomes 1600000000000, which needs 64 bits.
    EXPECT_EQ(milliseconds, 1600000000LL * 1000);
    CCommsSession::Done(reply);

    // No file of this name was ever put on the server, so its time has to be refused.
    reply = session->Run(MsgModificationTime, {}, Path("undated"));
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(ErrorRefused, IDS_MODIFICATION_TIME_REFUSED));
    CCommsSession::Done(reply);
}

TEST_F(SftpSessionTest, UnknownHostKeyIsAskedAndRemembered) {
    {
        // Uses Session() and not LoggedIn(), which would put the key on record and leave nothing
        // to ask.
        auto session = Session();
        session->SetSftpServer("127.0.0.1", Server().User(), "", Server().Port());
        session->Post(MsgConnect, 42);
        CommMessage* question = session->NextReply();
        ASSERT_NE(question, nullptr);
        ASSERT_EQ(question->kind, MsgHostKeyQuestion) << session->LogWindow().Text();
        EXPECT_TRUE(question->GetText(ItemArg1).starts_with("SHA256:"));
        // The longer text has to contain the same fingerprint that the first argument gives alone.
        EXPECT_NE(question->GetText(ItemArg2).find(question->GetText(ItemArg1)), std::string::npos);
        // The login waits for this answer; the reply to the connect request comes only after it.
        session->AnswerCertificate(question, true);
        CCommsSession::Done(question);
        CommMessage* reply = session->NextReply();
        ASSERT_NE(reply, nullptr);
        EXPECT_EQ(reply->kind, 42);
        EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(0, 0)) << reply->GetText(ItemServerReply);
        CCommsSession::Done(reply);
    }
    // The accepted key is recorded in the session's own file under host and port.
    EXPECT_NE(Slurp(OwnKnownHosts()).find("[127.0.0.1]:" + std::to_string(Server().Port())),
              std::string::npos);
    // The next session knows the key: nobody is asked, even unattended.
    auto session = Session();
    // The last argument says that nobody can be asked, so this login succeeds only if the key was
    // really remembered.
    session->SetSftpServer("127.0.0.1", Server().User(), "", Server().Port(), false);
    CommMessage* reply = session->Run(MsgConnect);
    ASSERT_NE(reply, nullptr);
    // Run() gets its reply under 100 plus the request's kind, whereas Post() above chose 42
    // itself.
    EXPECT_EQ(reply->kind, 100 + MsgConnect);
    EXPECT_EQ(CCommsSession::Error(reply), ErrorPair(0, 0)) << reply->GetText(ItemServerReply);
    CCommsSession::Done(reply);
}

TEST_F(SftpSessionTest, HostKeysThatAreNotTaken) {
    // `changedKey` puts a different key on record beforehand, `canAsk` tells the session whether a
    // question is possible, and `answer` is used only if one comes.
    struct Case {
        const char* what;
        bool changedKey;
        bool canAsk;
        bool answer;
        unsigned id;
    };
    const Case cases[] = {
        {"changed", true, true, false, IDS_SFTP_HOST_KEY_CHANGED},
        {"unattended", false, false, false, IDS_SFTP_HOST_KEY_UNKNOWN_REFUSED},
        {"declined", false, true, false, IDS_SFTP_HOST_KEY_REJECTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Takes away the key an earlier case left, so that the host is unknown again. Removing a
        // file that does not exist is no error here.
        std::filesystem::remove(m_dir.Path() / "dot-ssh" / "known_hosts");
        if (c.changedKey)
            KnowHost(Server().OtherHostKeyLine());
        auto session = Session();
        session->SetSftpServer("127.0.0.1", Server().User(), "", Server().Port(), c.canAsk);
        session->Post(MsgConnect, 42);
        CommMessage* reply = session->NextReply();
        ASSERT_NE(reply, nullptr);
        // Not every case brings a question. If one comes, it is answered and the next message is
        // the final reply; otherwise this message already is.
        if (reply->kind == MsgHostKeyQuestion) {
            session->AnswerCertificate(reply, c.answer);
            CCommsSession::Done(reply);
            reply = session->NextReply();
            ASSERT_NE(reply, nullptr);
        }
        EXPECT_EQ(reply->kind, 42);
        EXPECT_EQ(CCommsSession::Error(reply),
                  ErrorPair(ErrorConnection, static_cast<std::int32_t>(c.id)))
            << reply->GetText(ItemServerReply);
        if (c.changedKey) { // the warning names the key on record and the one shown now
            EXPECT_NE(reply->GetText(ItemServerReply).find("SHA256:"), std::string::npos);
        }
        CCommsSession::Done(reply);
        // A key that was not accepted must leave no record, or the next session would take it
        // without asking.
        EXPECT_FALSE(std::filesystem::exists(OwnKnownHosts()));
    }
}

TEST_F(SftpSessionTest, PasswordLoginsAndRefusals) {
    if (Server().Password().empty())
        GTEST_SKIP() << "password logins need the throw-away user (root)";
    KnowHost();
    struct Case {
        std::string password;
        ErrorPair error;
    };
    // The prefix makes the second password differ from the real one whatever that is.
    const Case cases[] = {
        {Server().Password(), {0, 0}},
        {"wrong-" + Server().Password(), {ErrorConnection, IDS_LOGIN_REJECTED}},
    };
    for (const Case& c : cases) {
        // No key file is named, since a working key could let the login through in spite of the
        // wrong password.
        auto session = Session(false);
        session->SetSftpServer("127.0.0.1", Server().User(), c.password, Server().Port());
        CommMessage* reply = session->Run(MsgConnect);
        ASSERT_NE(reply, nullptr);
        EXPECT_EQ(CCommsSession::Error(reply), c.error) << reply->GetText(ItemServerReply);
        if (c.error.first != 0) { // the refusal names what the server offered
            EXPECT_NE(reply->GetText(ItemServerReply).find("password"), std::string::npos);
        }
        CCommsSession::Done(reply);
        // Neither the right nor the wrong password may show up in the log.
        EXPECT_EQ(session->LogWindow().Text().find(c.password), std::string::npos);
    }
}

TEST_F(SftpSessionTest, AProtectedKeyFileIsUnlockedByTheAnsweredPassphrase) {
    struct Case {
        const char* what;
        bool answer;
        std::string passphrase;
        ErrorPair error;
    };
    const Case cases[] = {
        {"right", true, CSshdServer::ClientKeyPassphrase(), {0, 0}},
        {"not given: the key file is passed over",
         false,
         {},
         {ErrorConnection, IDS_LOGIN_REJECTED}},
    };
    // With the host key on record, the first message can only be about the passphrase.
    KnowHost();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built by hand because Session() would name the unprotected client key, which needs no
        // passphrase.
        CCommsSession::SftpFiles files;
        files.knownHosts = OwnKnownHosts();
        files.sshFolder = (m_dir.Path() / "dot-ssh").string();
        files.keyFiles = {Server().ProtectedClientKey().string()};
        CCommsSession session(files);
        session.SetSftpServer("127.0.0.1", Server().User(), "", Server().Port());
        session.Post(MsgConnect, 42);
        CommMessage* question = session.NextReply();
        ASSERT_NE(question, nullptr);
        ASSERT_EQ(question->kind, MsgPassphraseQuestion) << session.LogWindow().Text();
        EXPECT_EQ(question->GetText(ItemArg1), Server().ProtectedClientKey().string());
        // A passphrase goes back as text, while declining uses the same yes-or-no answer as a host
        // key question. Declining leaves no other key and no password to try, so the login is
        // rejected.
        if (c.answer)
            session.AnswerPassphrase(question, c.passphrase);
        else
            session.AnswerCertificate(question, false);
        CCommsSession::Done(question);
        CommMessage* reply = session.NextReply();
        ASSERT_NE(reply, nullptr);
        EXPECT_EQ(reply->kind, 42);
        EXPECT_EQ(CCommsSession::Error(reply), c.error) << reply->GetText(ItemServerReply);
        CCommsSession::Done(reply);
        // Checked in both cases: the passphrase must stay out of the log.
        EXPECT_EQ(session.LogWindow().Text().find(CSshdServer::ClientKeyPassphrase()),
                  std::string::npos);
    }
}

TEST_F(SftpSessionTest, TheSameServerAgainKeepsWorking) {
    auto session = LoggedIn();
    CommMessage* reply = session->Run(MsgConnect);
    ASSERT_NE(reply, nullptr);
    CCommsSession::Done(reply);
    // Names the server a second time with the same values after a login; the listing that follows
    // has to work as if nothing had been set.
    session->SetSftpServer("127.0.0.1", Server().User(), "", Server().Port());
    CCommsSession::Listing listing = session->Refresh(Path(""));
    ASSERT_NE(listing.reply, nullptr);
    EXPECT_EQ(CCommsSession::Error(listing.reply), ErrorPair(0, 0));
    CCommsSession::Done(listing.reply);
}

} // namespace
