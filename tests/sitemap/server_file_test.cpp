/*
 * Checks the binary server file from both ends: site maps are written and read back, and files
 * built byte by byte are parsed to pin down the layout and what is refused. Reading and writing
 * report through a result object that keeps the error apart from the fate of the password; the
 * load and save calls a level up turn that result into message ids on a host. Passwords travel
 * beside the file in a credential store, so a null store means a map without its password. Disk
 * failures are provoked with a size limit, a small disk or a killed save.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/resource.h>

#include "common/archive.h"
#include "common/save_temporary.h"
#include "common/string_ids.h"
#include "sitemap/ftp_directory_link.h"
#include "sitemap/message_host.h"
#include "sitemap/server_document_file.h"
#include "sitemap/server_file.h"
#include "sitemap/site_map_dump.h"
#include "tests/support/byte_builder.h"
#include "tests/support/fake_credential_store.h"
#include "tests/support/killed_save.h"
#include "tests/support/recording_message_host.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"

namespace {

// A file that cannot be opened gives an empty vector, not an error, so a comparison of two reads
// means something only once the write before it has been checked.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::string Dump(const CFTP_Server& server) {
    std::ostringstream out;
    DumpSiteMap(server, out);
    return out.str();
}

// A site map with every kind of node and field filled in.
std::unique_ptr<CFTP_Server> RichServer() {
    auto server = std::make_unique<CFTP_Server>();
    ServerSettings& s = server->Settings();
    s.address = "ftp.example.org";
    s.userName = "mirror";
    s.password = "s3cret";
    s.port = 2121;
    s.downloadDirectory = "/home/me/Downloads";
    s.refreshDays = 14;
    s.transferType = TRANSFER_ALL_BINARY;
    s.confirmTransfers = 1;
    server->Statistics() = {{900000000, 5000, 3}, {800000000, 100, 1}};
    // The qualified call picks CFTP_Node's own SetDate, whatever a derived class declares under
    // the same name.
    server->CFTP_Node::SetDate(1700000000);
    server->SetDescription("Welcome\r\nto the archive\twith tabs \\ and more");
    auto* pub = server->AddFolder("pub", 0);
    pub->CFTP_Node::SetDate(1700000100);
    auto* win = pub->AddFolder("win", 0);
    win->SetDescription("Windows");
    win->AddFolder("empty", 0);
    pub->AddFolderLink("current", "win");
    auto* file = pub->AddFile("readme.txt");
    file->CFTP_Node::SetDate(1600000000);
    file->SetDescription("Read me");
    file->SetLocalPath("/home/me/Downloads/readme.txt");
    file->SetLocalTime(1700000200);
    // The largest size that still fits the 32-bit field, so this map gets no trailer of exact
    // sizes. The test that cuts the file at each byte relies on that: with a trailer, a cut right
    // after the server object would still parse.
    file->SetSize(4294967295u);
    pub->AddFileLink("README", "readme.txt");
    // 300 is past the 254 that a one-byte length can hold, so the name is written with the prefix
    // FF 2C 01.
    server->AddFile(std::string(300, 'L')); // a long name
    return server;
}

TEST(ServerFile, RoundTripKeepsEverythingButTheOrder) {
    CTempDir dir;
    CFakeCredentialStore store;
    auto server = RichServer();
    ASSERT_TRUE(WriteServerFile(*server, dir.File("a.svr"), &store).ok());
    ServerFileResult result;
    auto again = ReadServerFile(dir.File("a.svr"), &store, result);
    ASSERT_TRUE(again) << result.detail;
    EXPECT_EQ(Dump(*again), Dump(*server));
    EXPECT_EQ(again->Settings().password, "s3cret");
    // Writing what was read gives the same bytes.
    ASSERT_TRUE(WriteServerFile(*again, dir.File("b.svr"), &store).ok());
    EXPECT_EQ(ReadBytes(dir.File("a.svr")), ReadBytes(dir.File("b.svr")));
}

TEST(ServerFile, EmptyServerLayout) {
    CTempDir dir;
    CFTP_Server server;
    // These settings repeat the values ServerHeader() puts into the expected bytes, so the two
    // have to change together.
    server.Settings().address = "host";
    server.Settings().userName = "anonymous";
    server.Settings().downloadDirectory = "/tmp";
    server.Settings().refreshDays = 7;
    server.Settings().transferType = 2;
    ASSERT_TRUE(WriteServerFile(server, dir.File("e.svr"), nullptr).ok());
    const auto expected = CByteBuilder()
                              .ServerHeader()
                              .U32(0) // statistics
                              .U32(1)
                              .Text("") // root date (never) and description
                              .U32(0)
                              .U32(0) // no folders, no files
                              .Bytes();
    EXPECT_EQ(ReadBytes(dir.File("e.svr")), expected);
}

TEST(ServerFile, StatisticsBeyond32BitsAreSavedSaturated) {
    CTempDir dir;
    CFTP_Server server;
    server.Settings().address = "host";
    // Cutting to 32 bits would turn 0x100000005 into 5 and 0x200000000 into 0; the largest 32-bit
    // value is kept instead. The fields saturate one by one, so the 7 and the 12 next to them come
    // back exact.
    server.Statistics() = {{900000000, 0x1'0000'0005ull, 7}, {800000000, 12, 0x2'0000'0000ull}};
    ASSERT_TRUE(WriteServerFile(server, dir.File("s.svr"), nullptr).ok());
    ServerFileResult result;
    auto again = ReadServerFile(dir.File("s.svr"), nullptr, result);
    ASSERT_TRUE(again) << result.detail;
    ASSERT_EQ(again->Statistics().size(), 2u);
    EXPECT_EQ(again->Statistics()[0].bytes, 0xFFFFFFFFu);
    EXPECT_EQ(again->Statistics()[0].seconds, 7u);
    EXPECT_EQ(again->Statistics()[1].bytes, 12u);
    EXPECT_EQ(again->Statistics()[1].seconds, 0xFFFFFFFFu);
}

// A length up to 254 takes one byte. FF announces a 16-bit length, low byte first, but FFFE and
// FFFF are taken there as marks for wide text and for a 32-bit length. So 65533 (FFFD) is the last
// 16-bit one, and 65534 goes out as FF, FFFF and then 0000FFFE.
TEST(ServerFile, TextLengthForms) {
    CTempDir dir;
    const struct {
        std::size_t length;
        std::vector<std::uint8_t> prefix;
    } cases[] = {
        {254, {254}},
        {255, {0xFF, 0xFF, 0x00}},
        {65533, {0xFF, 0xFD, 0xFF}},
        {65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        CFTP_Server server;
        server.Settings().address = std::string(c.length, 'a');
        ASSERT_TRUE(WriteServerFile(server, dir.File("t.svr"), nullptr).ok());
        const auto bytes = ReadBytes(dir.File("t.svr"));
        ASSERT_GE(bytes.size(), c.prefix.size() + c.length);
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + c.prefix.size()),
                  c.prefix)
            << c.length;
        ServerFileResult result;
        auto back = ParseServerFile(bytes, result);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->Settings().address.size(), c.length);
    }
}

TEST(ServerFile, ReadsWideAndLongTexts) {
    // Address as wide text "hé" plus a surrogate pair; user name in the 7-byte long form.
    const auto bytes = CByteBuilder()
                           .U8(0xFF)
                           .U16(0xFFFE)
                           .U8(4)
                           .U16('h')
                           .U16(0xE9)
                           .U16(0xD83D)
                           .U16(0xDE00)
                           .U8(0xFF)
                           .U16(0xFFFF)
                           .U32(3)
                           .Raw("bob")
                           .Text("")
                           .U32(21)
                           .Text("")
                           .U32(0)
                           .U32(0)
                           .U32(0)
                           .U32(0)
                           .U32(1)
                           .Text("")
                           .U32(0)
                           .U32(0)
                           .Bytes();
    ServerFileResult result;
    auto server = ParseServerFile(bytes, result);
    ASSERT_TRUE(server) << result.detail;
    // The wide length 4 counts UTF-16 units, not characters: D83D and DE00 join into U+1F600,
    // whose UTF-8 form is four bytes. The result is 1 + 2 + 4 = 7 bytes.
    EXPECT_EQ(server->Settings().address, "h\xC3\xA9\xF0\x9F\x98\x80");
    // A three-letter text in the 32-bit form shows that the reader accepts a longer length form
    // than the text needs.
    EXPECT_EQ(server->Settings().userName, "bob");
}

// Node dates of 0 and 43200 read as unknown and 43201 is kept, so the limit lies between the last
// two. The opening time of a statistics record does not follow that rule and keeps its 0. Type 7
// among the folders and type 0 among the files are read as links, and a folder link has a target
// text where a folder has its counts.
TEST(ServerFile, EarlyDatesAndUnknownTypes) {
    const auto bytes = CByteBuilder()
                           .ServerHeader()
                           .U32(1)
                           .U32(0)
                           .U32(10)
                           .U32(2) // one statistics record, opened at 0: kept
                           .U32(0)
                           .Text("root") // root date 0 becomes unknown
                           .U32(2)
                           .U32(7)
                           .Text("odd")
                           .U32(43200)
                           .Text("")
                           .Text("/target/") // type 7: a link
                           .U32(1)
                           .Text("dir")
                           .U32(43201)
                           .Text("")
                           .U32(0)
                           .U32(0) // kept
                           .U32(1)
                           .U32(0)
                           .Text("flink")
                           .U32(43201)
                           .Text("")
                           .Text("dir/x") // type 0: file link
                           .Bytes();
    ServerFileResult result;
    auto server = ParseServerFile(bytes, result);
    ASSERT_TRUE(server) << result.detail;
    EXPECT_EQ(server->GetDate(), kUnknownTime);
    EXPECT_EQ(server->Statistics().front().openedAt, 0);
    auto* odd = server->FindFolder("odd");
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->GetType(), NODE_FOLDER_LINK);
    EXPECT_EQ(odd->GetDate(), kUnknownTime);
    EXPECT_EQ(static_cast<CFTP_DirectoryLink*>(odd)->GetTarget(), "/target/");
    EXPECT_EQ(server->FindFolder("dir")->GetDate(), 43201);
    EXPECT_EQ(server->FindFile("flink")->GetType(), NODE_FILE_LINK);
}

// No beginning of this file is itself a valid one, from the empty one to the one lacking a single
// byte, so a file cut short cannot pass for a smaller map.
TEST(ServerFile, EveryCutIsInvalidFormat) {
    CTempDir dir;
    ASSERT_TRUE(WriteServerFile(*RichServer(), dir.File("r.svr"), nullptr).ok());
    const auto bytes = ReadBytes(dir.File("r.svr"));
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        ServerFileResult result;
        auto server = ParseServerFile(std::span(bytes.data(), cut), result);
        ASSERT_FALSE(server) << "cut at " << cut;
        ASSERT_EQ(result.error, ServerFileResult::Error::InvalidFormat) << "cut at " << cut;
    }
}

// A file read from disk is parsed through a buffer far smaller than the file: fields that
// straddle its refills, and a text longer than the buffer, arrive whole; a file cut anywhere
// (at the refills too) is refused as the bytes in memory are.
TEST(ServerFile, LargeFilesAreReadWholeAndCutOnesRefused) {
    CTempDir dir;
    auto server = RichServer();
    auto* many = server->AddFolder("many", 0);
    // Description lengths run from 0 to 36 and start over, so the entries do not fall into step
    // with the buffer, and its refills land in different fields.
    for (int i = 0; i < 6000; ++i)
        many->AddFile("file-" + std::to_string(i) + ".bin")
            ->SetDescription(std::string(static_cast<std::size_t>(i % 37), 'd'));
    many->AddFile("long")->SetDescription(std::string(200000, 'x'));
    ASSERT_TRUE(WriteServerFile(*server, dir.File("big.svr"), nullptr).ok());
    const auto bytes = ReadBytes(dir.File("big.svr"));
    // The fixed cuts below reach 131072, so the file must be longer than that for them to be real
    // cuts and valid iterator offsets.
    ASSERT_GT(bytes.size(), 300000u);
    ServerFileResult result;
    auto again = ReadServerFile(dir.File("big.svr"), nullptr, result);
    ASSERT_TRUE(again) << result.detail;
    EXPECT_EQ(Dump(*again), Dump(*server));

    for (const std::size_t cut :
         {std::size_t{0}, std::size_t{65535}, std::size_t{65536}, std::size_t{65537},
          std::size_t{131072}, bytes.size() / 2, bytes.size() - 1}) {
        WriteBytes(dir.File("cut.svr"),
                   std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + cut));
        auto cutServer = ReadServerFile(dir.File("cut.svr"), nullptr, result);
        EXPECT_FALSE(cutServer) << "cut at " << cut;
        EXPECT_EQ(result.error, ServerFileResult::Error::InvalidFormat) << "cut at " << cut;
    }
    // Not a regular file: refused before any parsing.
    EXPECT_FALSE(ReadServerFile(dir.Path().string(), nullptr, result));
    // The result still held InvalidFormat from the last cut, so this also shows that a read sets
    // the error afresh.
    EXPECT_EQ(result.error, ServerFileResult::Error::ReadFailed);
}

TEST(ServerFile, CorruptCountsFailWithoutAllocatingForThem) {
    // The first five claim far more than they hold, such as 4294967295 statistics records with no
    // byte after the count. Room set aside from the count alone could run to gigabytes before the
    // first missing byte was noticed. The last one has a second wide mark where the length of the
    // wide text belongs.
    const std::vector<std::vector<std::uint8_t>> files = {
        CByteBuilder().ServerHeader().U32(0xFFFFFFFF).Bytes(),                        // statistics
        CByteBuilder().ServerHeader().U32(0).U32(1).Text("").U32(0xFFFFFFFF).Bytes(), // folders
        CByteBuilder()
            .ServerHeader()
            .U32(0)
            .U32(1)
            .Text("")
            .U32(0)
            .U32(0x7FFFFFFF)
            .Bytes(),                                                                     // files
        CByteBuilder().U8(0xFF).U16(0xFFFF).U32(0xFFFFFFF0).Raw("short").Bytes(),         // a text
        CByteBuilder().U8(0xFF).U16(0xFFFE).U8(0xFF).U16(0xFFFF).U32(0x7FFFFFFF).Bytes(), // wide
        CByteBuilder().U8(0xFF).U16(0xFFFE).U8(0xFF).U16(0xFFFE).Bytes(), // wide inside wide
    };
    for (const auto& bytes : files) {
        ServerFileResult result;
        EXPECT_FALSE(ParseServerFile(bytes, result));
        EXPECT_EQ(result.error, ServerFileResult::Error::InvalidFormat);
    }
}

TEST(ServerFile, NestingDeeperThanAnyServerIsRefused) {
    CByteBuilder deep;
    deep.ServerHeader().U32(0).U32(1).Text("");
    const int levels = 5000;
    // Each pass writes 15 bytes: a folder count of 1, then the type, name, date and description of
    // that folder. The next pass supplies its contents, so each folder sits inside the one before.
    // A reader that makes one call per level would go 5000 calls deep without a limit.
    for (int i = 0; i < levels; ++i)
        deep.U32(1).U32(1).Text("d").U32(1).Text(""); // one folder entry, its date, description
    ServerFileResult result;
    EXPECT_FALSE(ParseServerFile(deep.Bytes(), result));
    EXPECT_EQ(result.error, ServerFileResult::Error::InvalidFormat);
}

TEST(ServerFile, PasswordGoesToTheStoreNotTheFile) {
    CTempDir dir;
    CFakeCredentialStore store;
    auto server = RichServer();
    ASSERT_TRUE(WriteServerFile(*server, dir.File("p.svr"), &store).ok());
    const auto bytes = ReadBytes(dir.File("p.svr"));
    EXPECT_EQ(std::search(bytes.begin(), bytes.end(), std::begin("s3cret"), std::end("s3cret") - 1),
              bytes.end());
    // The secret is filed under address and user name; the port, 2121 in this map, is not part of
    // the key.
    EXPECT_EQ(store.secrets.at(ServerCredentialKey("ftp.example.org", "mirror")), "s3cret");

    // Read without the store: the map is all there, the password is not.
    ServerFileResult result;
    auto mapOnly = ReadServerFile(dir.File("p.svr"), nullptr, result);
    ASSERT_TRUE(mapOnly);
    EXPECT_EQ(mapOnly->Settings().password, "");
}

TEST(ServerFile, AClearPasswordIsReadAndMovedOnSave) {
    CTempDir dir;
    CFakeCredentialStore store;
    WriteBytes(dir.File("old.svr"), CByteBuilder()
                                        .ServerHeader("host", "inclear")
                                        .U32(0)
                                        .U32(1)
                                        .Text("")
                                        .U32(0)
                                        .U32(0)
                                        .Bytes());
    ServerFileResult result;
    auto server = ReadServerFile(dir.File("old.svr"), &store, result);
    ASSERT_TRUE(server);
    EXPECT_EQ(server->Settings().password, "inclear");
    // Saving over the same file is what moves the password: the store gets it and the rewritten
    // header no longer has it, as the read without a store then shows.
    ASSERT_TRUE(WriteServerFile(*server, dir.File("old.svr"), &store).ok());
    EXPECT_EQ(store.secrets.at(ServerCredentialKey("host", "anonymous")), "inclear");
    auto again = ReadServerFile(dir.File("old.svr"), nullptr, result);
    EXPECT_EQ(again->Settings().password, "");
}

TEST(ServerFile, UnreachableStore) {
    CTempDir dir;
    CFakeCredentialStore store;
    store.reachable = false;
    auto server = RichServer();
    const ServerFileResult written = WriteServerFile(*server, dir.File("u.svr"), &store);
    EXPECT_TRUE(written.ok()); // the site map is saved
    // The fate of the password is reported apart from the error, so ok() stays true and a caller
    // has to look at this field too.
    EXPECT_EQ(written.password, ServerFileResult::Password::NotStored);
    EXPECT_FALSE(written.detail.empty());
    const auto bytes = ReadBytes(dir.File("u.svr"));
    EXPECT_EQ(std::search(bytes.begin(), bytes.end(), std::begin("s3cret"), std::end("s3cret") - 1),
              bytes.end());

    ServerFileResult read;
    auto back = ReadServerFile(dir.File("u.svr"), &store, read);
    ASSERT_TRUE(back);
    EXPECT_EQ(read.password, ServerFileResult::Password::NotLoaded);
    EXPECT_EQ(back->Settings().password, "");
}

TEST(ServerDocumentFile, FailuresShowOneMessage) {
    CTempDir dir;
    auto server = RichServer();
    ASSERT_TRUE(WriteServerFile(*server, dir.File("good.svr"), nullptr).ok());
    auto bytes = ReadBytes(dir.File("good.svr"));
    bytes.resize(bytes.size() / 2); // cut in the middle
    WriteBytes(dir.File("cut.svr"), bytes);

    const struct {
        std::string path;
        unsigned message;
    } reads[] = {
        {dir.File("cut.svr"), IDS_INVALID_FILE_FORMAT},
        {dir.File("missing.svr"), IDS_ERROR_READING_FILE},
        {dir.Path().string(), IDS_ERROR_READING_FILE}, // a folder, not a file
    };
    for (const auto& c : reads) {
        // A new host for each case, so that comparing the whole list checks that exactly one
        // message was shown.
        CRecordingMessageHost host;
        EXPECT_FALSE(LoadServerDocument(c.path, nullptr, host)) << c.path;
        EXPECT_EQ(host.shown, std::vector<unsigned>{c.message}) << c.path;
    }

    CRecordingMessageHost host;
    EXPECT_FALSE(SaveServerDocument(*server, dir.File("no/such/folder.svr"), nullptr, host));
    EXPECT_EQ(host.shown, std::vector<unsigned>{IDS_ERROR_WRITING_FILE});
    EXPECT_EQ(ServerFileMessage(ServerFileResult::Error::OutOfMemory, false), IDS_OUT_OF_MEMORY);
}

TEST(ServerDocumentFile, AFailedSaveLeavesTheOldFile) {
    CTempDir dir;
    auto server = RichServer();
    const std::string path = dir.File("keep.svr");
    ASSERT_TRUE(WriteServerFile(*server, path, nullptr).ok());
    const auto before = ReadBytes(path);
    server->AddFile(std::string(2000, 'x'));

    // A file-size limit makes the disk "full" after 100 bytes, for root as for anyone.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it leaves
    // the write to fail with EFBIG, which the save can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = old;
    // Only the soft limit is lowered; an unprivileged process could not raise a lowered hard limit
    // again.
    tight.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    CRecordingMessageHost host;
    // The limit holds for the whole process, so the outcome is only stored here and checked after
    // the limit and the handler are restored. An ASSERT in between would return with both still
    // changed.
    const bool saved = SaveServerDocument(*server, path, nullptr, host);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(host.shown, std::vector<unsigned>{IDS_ERROR_WRITING_FILE});
    EXPECT_EQ(ReadBytes(path), before);
    // Nothing is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

// A save that the disk refuses says why when the system tells: a full disk as a full disk.
TEST(ServerDocumentFile, AFullOrReadOnlyDiskIsSaidAsSuch) {
    const struct {
        const char* what;
        bool readOnly;
        unsigned message;
    } cases[] = {
        {"full", false, IDS_ERROR_WRITING_FILE_DISK_FULL},
        {"read-only", true, IDS_ERROR_WRITING_FILE_READ_ONLY},
    };
    for (const auto& c : cases) {
        CSmallDisk disk;
        // Skipping returns from the whole test, so where no small disk can be had, the checks of
        // the message mapping at the end do not run either.
        if (const std::string why = disk.Unavailable(); !why.empty())
            GTEST_SKIP() << why;
        auto server = RichServer();
        const std::string path = disk.File("site.svr");
        ASSERT_TRUE(WriteServerFile(*server, path, nullptr).ok());
        const auto before = ReadBytes(path);
        server->AddFile(std::string(200, 'n'))->SetSize(5);
        // The disk is filled or made read-only only now, after a good save, so that there is an
        // old file to survive the failed one.
        ASSERT_TRUE(c.readOnly ? disk.MakeReadOnly() : disk.Fill()) << c.what;
        CRecordingMessageHost host;
        EXPECT_FALSE(SaveServerDocument(*server, path, nullptr, host)) << c.what;
        EXPECT_EQ(host.shown, std::vector<unsigned>{c.message}) << c.what;
        EXPECT_EQ(ReadBytes(path), before) << c.what;
    }
    // The causes the system names, and the general text for the others.
    EXPECT_EQ(ServerFileMessage(ServerFileResult::Error::WriteFailed, true, EDQUOT),
              IDS_ERROR_WRITING_FILE_DISK_FULL);
    EXPECT_EQ(ServerFileMessage(ServerFileResult::Error::WriteFailed, true, EACCES),
              IDS_ERROR_WRITING_FILE_NO_PERMISSION);
    // EFBIG is what the file-size limit in the test above produces, which is why that test expects
    // the general text.
    EXPECT_EQ(ServerFileMessage(ServerFileResult::Error::WriteFailed, true, EFBIG),
              IDS_ERROR_WRITING_FILE);
}

// A save killed half way leaves a hidden temporary file beside the server file, never a broken
// server file; the next save in that folder removes it.
TEST(ServerDocumentFile, TheNextSaveClearsWhatAKilledSaveLeft) {
    CTempDir dir;
    auto server = RichServer();
    const std::string path = dir.File("site.svr");
    ASSERT_TRUE(WriteServerFile(*server, path, nullptr).ok());
    const auto before = ReadBytes(path);
    ASSERT_NO_FATAL_FAILURE(KillSaveHalfWay(path));
    const auto names = [&dir] {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
            found.push_back(entry.path().filename().string());
        // The directory gives its entries in no set order. Sorting puts the temporary file first,
        // since a hidden name starts with a dot, which comes before the letters.
        std::sort(found.begin(), found.end());
        return found;
    };
    const std::vector<std::string> left = names();
    ASSERT_EQ(left.size(), 2u);
    // A search with rfind from position 0 can match only at 0, so 0 means the name starts with the
    // prefix.
    EXPECT_EQ(left[0].rfind(kSaveTemporaryPrefix, 0), 0u) << left[0];
    EXPECT_EQ(ReadBytes(path), before);

    // A save under another name still clears the leftover: the cleaning goes by the folder, not by
    // the name of the file being saved.
    ASSERT_TRUE(WriteServerFile(*server, dir.File("other.svr"), nullptr).ok());
    EXPECT_EQ(names(), (std::vector<std::string>{"other.svr", "site.svr"}));
}

TEST(ServerDocumentFile, PasswordProblemsAreReportedButNotFatal) {
    CTempDir dir;
    CFakeCredentialStore store;
    store.reachable = false;
    CRecordingMessageHost host;
    EXPECT_TRUE(SaveServerDocument(*RichServer(), dir.File("s.svr"), &store, host));
    EXPECT_TRUE(LoadServerDocument(dir.File("s.svr"), &store, host));
    EXPECT_EQ(host.shown,
              (std::vector<unsigned>{IDS_PASSWORD_NOT_STORED, IDS_PASSWORD_NOT_LOADED}));
}

// An anonymous login has no secret to lose: a store out of reach is not worth a warning there.
TEST(ServerDocumentFile, StoreOutOfReachWarnsOnlyForRealLogins) {
    // The login names match without regard to case, and only as a whole: "FTP" counts as
    // anonymous, "anonymous2" does not.
    const struct {
        const char* user;
        bool warned;
    } cases[] = {{"anonymous", false},
                 {"Anonymous", false},
                 {"FTP", false},
                 {"mirror", true},
                 {"anonymous2", true}};
    for (const auto& c : cases) {
        CTempDir dir;
        auto server = RichServer();
        server->Settings().userName = c.user;
        server->Settings().password.clear();
        // Written without a store, so the load is the only call that meets the unreachable one and
        // the only source of a message.
        ASSERT_TRUE(WriteServerFile(*server, dir.File("s.svr"), nullptr).ok());
        CFakeCredentialStore store;
        store.reachable = false;
        CRecordingMessageHost host;
        EXPECT_TRUE(LoadServerDocument(dir.File("s.svr"), &store, host)) << c.user;
        EXPECT_EQ(host.shown, c.warned ? std::vector<unsigned>{IDS_PASSWORD_NOT_LOADED}
                                       : std::vector<unsigned>{})
            << c.user;
    }
}

} // namespace
