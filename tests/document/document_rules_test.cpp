// The document's pure rules: transfer types, free local names, FTP addresses, "-get" requests.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <unordered_set>

#include "common/ftp_url.h"
#include "common/local_names.h"
#include "common/settings.h"
#include "sitemap/transfer_type.h"
#include "tests/support/temp_dir.h"

namespace {

// Tables of inputs and expected answers drive the plain functions behind transfers and addresses,
// with no server, document or host involved. Each test stands alone, and only the one for free
// local names touches the disk, inside a temporary folder. The settings built here are the
// starting point of the transfer type test, which later switches flags off in a copy.
NavloSettings DefaultTransferSettings() {
    NavloSettings settings;
    settings.noExtensionAsAscii = true;
    settings.viewFilesAsAscii = true;
    settings.asciiTypes = ".txt.htm.html";
    return settings;
}

TEST(TransferTypes, ByNameAndSettings) {
    const NavloSettings settings = DefaultTransferSettings();
    const struct {
        const char* name;
        // 0 forces 'A' (ASCII) and 1 forces 'I' (image) whatever the name says; 2 and -1 leave the
        // choice to the name and the settings. So setup.exe gives 'A' with 0 but 'I' with 2.
        int serverType;
        char type;
    } cases[] = {
        {"setup.exe", 0, 'A'},  {"readme.txt", 1, 'I'},    // the server's own choice wins
        {"readme", 2, 'A'},     {"setup.", 2, 'A'},        // no extension
        {"index.html", 2, 'A'}, {"INDEX.HTML", 2, 'A'},    // found without regard to case
        {"page.htmlx", 2, 'A'}, {"setup.exe", 2, 'I'},     // long extension; not listed
        {"notes.ht", 2, 'I'},   {"page.htm", 2, 'A'},      // ".ht" is followed by "m" in the list
        {"a.txt", -1, 'A'},     {"/pub/x.tar.gz", 2, 'I'}, // no server; a path
    };
    for (const auto& c : cases)
        EXPECT_EQ(TransferTypeFor(c.name, c.serverType, settings), c.type)
            << c.name << " " << c.serverType;

    // The same two names gave 'A' above. With both flags off they fall to 'I', which shows that
    // those answers came from the flags and not from the asciiTypes list.
    NavloSettings off = settings;
    off.noExtensionAsAscii = false;
    off.viewFilesAsAscii = false;
    EXPECT_EQ(TransferTypeFor("readme", 2, off), 'I');
    EXPECT_EQ(TransferTypeFor("page.htmlx", 2, off), 'I');
}

// The steps build on each other: each file written takes the name just expected, so the next call
// has to move on, from readme.txt to readme(1).txt to readme(2).txt.
TEST(LocalNames, FreeNamesNeverOverwrite) {
    CTempDir dir;
    const std::string readme = dir.File("readme.txt");
    EXPECT_EQ(FreeLocalName(readme), readme);
    // The unnamed stream is destroyed at the end of the statement, so the file exists and is
    // closed before the next call looks for it.
    std::ofstream(readme) << "x";
    EXPECT_EQ(FreeLocalName(readme), dir.File("readme(1).txt"));
    std::ofstream(dir.File("readme(1).txt")) << "x";
    EXPECT_EQ(FreeLocalName(readme), dir.File("readme(2).txt"));
    std::ofstream(dir.File("README")) << "x";
    EXPECT_EQ(FreeLocalName(dir.File("README")), dir.File("README(1)"));
    // A dot in a folder of the path is not the file's.
    std::filesystem::create_directory(dir.File("v1.2"));
    std::ofstream(dir.File("v1.2/notes")) << "x";
    // Taking the last dot of the whole path as the start of the extension would put the number
    // inside the folder's name, as in v1(1).2/notes.
    EXPECT_EQ(FreeLocalName(dir.File("v1.2/notes")), dir.File("v1.2/notes(1)"));
}

// Names chosen for transfers still pending count as taken, as files on disk do.
TEST(LocalNames, ReservedNamesAreSkipped) {
    CTempDir dir;
    const std::string readme = dir.File("readme.txt");
    std::unordered_set<std::string> reserved = {readme, dir.File("readme(1).txt")};
    EXPECT_EQ(FindFreeLocalName(readme, reserved).path, dir.File("readme(2).txt"));
    std::ofstream(dir.File("readme(2).txt")) << "x";
    EXPECT_EQ(FindFreeLocalName(readme, reserved).path, dir.File("readme(3).txt"));
}

// A name longer than the file system takes is cut to fit with its mark and the room asked
// for: the extension stays when it is short, UTF-8 is cut between characters.
TEST(LocalNames, LongNamesAreShortenedToFit) {
    CTempDir dir;
    const std::string e9 = "\xC3\xA9"; // two bytes
    std::string accents;
    for (int i = 0; i < 150; ++i)
        accents += e9;
    const struct {
        const char* note;
        std::string name;
        std::size_t room;
        std::string first, second; // the names found before and after the first is taken
    } cases[] = {
        {"fits", std::string(250, 'a') + ".txt", 0, std::string(250, 'a') + ".txt",
         std::string(248, 'a') + "(1).txt"},
        {"too long", std::string(300, 'a') + ".txt", 0, std::string(251, 'a') + ".txt",
         std::string(248, 'a') + "(1).txt"},
        {"room kept", std::string(300, 'a') + ".txt", 5, std::string(246, 'a') + ".txt",
         std::string(243, 'a') + "(1).txt"},
        {"long extension", "a." + std::string(300, 'b'), 0, "a." + std::string(253, 'b'),
         "a." + std::string(250, 'b') + "(1)"},
        {"no extension", std::string(300, 'c'), 0, std::string(255, 'c'),
         std::string(252, 'c') + "(1)"},
        // 255 - 4 = 251 bytes for the accents: 125 of them, never half of one.
        {"utf-8", accents + ".txt", 0, accents.substr(0, 250) + ".txt",
         accents.substr(0, 248) + "(1).txt"},
    };
    for (const auto& c : cases) {
        const std::string path = dir.File(c.name);
        const FreeLocalNameResult first = FindFreeLocalName(path, {}, c.room);
        ASSERT_TRUE(first.ok()) << c.note;
        EXPECT_EQ(first.path, dir.File(c.first)) << c.note;
        std::ofstream(first.path) << "x";
        ASSERT_TRUE(std::filesystem::exists(first.path)) << c.note;
        EXPECT_EQ(FindFreeLocalName(path, {}, c.room).path, dir.File(c.second)) << c.note;
    }
}

// Any answer but "no such file" ends the search, with the file system's reason.
TEST(LocalNames, FileSystemErrorsEndTheSearch) {
    CTempDir dir;
    std::ofstream(dir.File("plain")) << "x";
    const FreeLocalNameResult through = FindFreeLocalName(dir.File("plain/readme.txt"));
    EXPECT_FALSE(through.ok());
    EXPECT_EQ(through.error, ENOTDIR);
    EXPECT_EQ(FreeLocalName(dir.File("plain/readme.txt")), "");
    // A missing folder is no error here: the transfer itself reports it.
    EXPECT_TRUE(FindFreeLocalName(dir.File("missing/readme.txt")).ok());
}

// Each slash becomes an underscore, so a remote name can't climb out of the download folder. Only
// a name that is exactly "." or ".." gets an underscore in front; "../../etc/passwd" is harmless
// as a single name once its slashes are gone.
TEST(LocalNames, RemoteNamesStayInsideTheFolder) {
    const struct {
        const char* remote;
        const char* local;
    } cases[] = {{"readme.txt", "readme.txt"},
                 {"..", "_.."},
                 {".", "_."},
                 {"../../etc/passwd", ".._.._etc_passwd"},
                 {"", "_"}};
    for (const auto& c : cases)
        EXPECT_EQ(SafeLocalFileName(c.remote), c.local) << c.remote;
    // The separator is added only where the folder doesn't already end in one.
    EXPECT_EQ(JoinLocalPath("/home/me/Downloads", "a"), "/home/me/Downloads/a");
    EXPECT_EQ(JoinLocalPath("/home/me/", "a"), "/home/me/a");
}

// What FormatFtpUrl writes, ParseFtpUrlText reads back.
TEST(FtpUrls, FormatReadsBack) {
    const struct {
        // Port 0 means that none was given. It is left out of the text, and so is 21, the FTP
        // default. An IPv6 host is held without brackets, which are added on writing to keep its
        // colons apart from the port's.
        FtpUrl url;
        const char* text;
    } cases[] = {
        {{"ftp.example.org", 0, "/pub/"}, "ftp://ftp.example.org/pub/"},
        {{"ftp.example.org", 21, "/"}, "ftp://ftp.example.org/"},
        {{"127.0.0.1", 2121, "/a"}, "ftp://127.0.0.1:2121/a"},
        {{"2001:db8::1", 2121, "/pub/"}, "ftp://[2001:db8::1]:2121/pub/"},
        {{"::1", 0, "/"}, "ftp://[::1]/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatFtpUrl(c.url), c.text);
        const auto parsed = ParseFtpUrlText(c.text);
        ASSERT_TRUE(parsed) << c.text;
        // The port is not compared, because it need not survive the trip: 21 is not written, so it
        // reads back as 0.
        EXPECT_EQ(parsed->host, c.url.host);
        EXPECT_EQ(parsed->path, c.url.path);
    }
}

// A drag's URLs: names with blanks (a trailing one too), "%" and other bytes survive encoding
// and decoding, and ParseFtpUrl keeps what ParseFtpUrlText would trim.
TEST(FtpUrls, PercentEncodingKeepsEveryByte) {
    const struct {
        const char* path;
        const char* encoded;
    } cases[] = {
        {"/pub/a.txt", "/pub/a.txt"},
        {"/pub/trailing ", "/pub/trailing%20"},
        {"/pub/a b%41.txt", "/pub/a%20b%2541.txt"},
        {"/pub/q?#x", "/pub/q%3F%23x"},
        {"/pub/\xC3\xA9t\xC3\xA9", "/pub/%C3%A9t%C3%A9"},
        {"/pub/(x)+y;z=1:@!$&'*,~", "/pub/(x)+y;z=1:@!$&'*,~"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PercentEncodePath(c.path), c.encoded);
        EXPECT_EQ(PercentDecode(c.encoded), c.path);
    }
    EXPECT_EQ(PercentDecode("100%"), "100%"); // no escape: kept as it is
    EXPECT_EQ(PercentDecode("%4"), "%4");
    EXPECT_EQ(PercentDecode("%zz"), "%zz");
    EXPECT_EQ(EncodedFtpUrl("ftp://127.0.0.1:2121/pub/a b "), "ftp://127.0.0.1:2121/pub/a%20b%20");
    EXPECT_EQ(EncodedFtpUrl("ftp://[::1]:21/x y"), "ftp://[::1]:21/x%20y");
    EXPECT_EQ(EncodedFtpUrl("not a url"), "not a url");
    const auto exact = ParseFtpUrl("ftp://host/pub/trailing ");
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact->path, "/pub/trailing ");
    EXPECT_EQ(ParseFtpUrlText("ftp://host/pub/trailing ")->path, "/pub/trailing");
}

TEST(FtpUrls, Parse) {
    // The "-get" address and the "Server Address" field, which also takes a bare host[:port].
    const auto url = &ParseFtpUrlText;
    const auto field = &ParseServerAddress;
    const struct {
        std::optional<FtpUrl> (*parse)(const std::string&);
        const char* text;
        // Where this is false the host, port and path of the row are fillers and are never
        // compared. A written port has to lie in 1 to 65535: "host:0" and "host:65536" are both
        // refused, so a 0 in a result can only mean no port.
        bool ok;
        const char* host;
        int port;
        const char* path;
    } cases[] = {
        {url, "ftp://ftp.Example.org/pub/win/", true, "ftp.Example.org", 0, "/pub/win/"},
        {url, "FTP://host/", true, "host", 0, "/"},
        {url, "  Ftp://host/a  ", true, "host", 0, "/a"},
        {url, "ftp://127.0.0.1:2121/pub/a.txt", true, "127.0.0.1", 2121, "/pub/a.txt"},
        {url, "ftp://host", false, "", 0, ""},    // no slash after the host
        {url, "http://host/a", false, "", 0, ""}, // another scheme
        {url, "ftp://", false, "", 0, ""},
        {url, "ftp://host:99999/a", false, "", 0, ""},
        {url, "ftp://host:x/a", false, "", 0, ""},
        {url, "ftp://[2001:db8::1]:2121/pub/", true, "2001:db8::1", 2121, "/pub/"},
        {url, "ftp://[::1]/", true, "::1", 0, "/"},
        {url, "ftp://2001:db8::1/pub/", true, "2001:db8::1", 0, "/pub/"}, // no brackets: no port
        {url, "ftp://[::1]:/a", false, "", 0, ""},
        {url, "ftp://[::1]x/a", false, "", 0, ""},
        {url, "ftp://[::1/a", false, "", 0, ""},
        {url, "ftp://[host]/a", false, "", 0, ""},
        {url, "ftp://[]:21/a", false, "", 0, ""},
        {field, "ftp.example.org", true, "ftp.example.org", 0, "/"},
        {field, " 127.0.0.1:2121 ", true, "127.0.0.1", 2121, "/"},
        {field, "ftp://host:2121", true, "host", 2121, "/"},
        {field, "FTP://host:2121/pub/", true, "host", 2121, "/pub/"},
        {field, "host/pub", true, "host", 0, "/pub"},
        {field, "::1", true, "::1", 0, "/"}, // an IPv6 address names no port
        {field, "[::1]:2121", true, "::1", 2121, "/"},
        {field, "[2001:db8::1]", true, "2001:db8::1", 0, "/"},
        {field, "host:0", false, "", 0, ""},
        {field, "host:65536", false, "", 0, ""},
        {field, "host:", false, "", 0, ""},
        {field, "", false, "", 0, ""},
    };
    for (const auto& c : cases) {
        const auto parsed = c.parse(c.text);
        ASSERT_EQ(parsed.has_value(), c.ok) << c.text;
        // A row refused as expected has no result to look into; reading the empty optional would
        // be undefined.
        if (!parsed)
            continue;
        EXPECT_EQ(parsed->host, c.host) << c.text;
        EXPECT_EQ(parsed->port, c.port) << c.text;
        EXPECT_EQ(parsed->path, c.path) << c.text;
    }
}

TEST(GetRequests, TokensInAnyOrder) {
    auto request =
        ParseGetRequest("ftp://h/pub/f.zip   as:/tmp/f.zip  size:1234 user:bob password:pw");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->url.path, "/pub/f.zip");
    // value_or turns a missing token into an empty string, so the check fails with a readable
    // mismatch instead of reading an empty optional.
    EXPECT_EQ(request->localPath.value_or(""), "/tmp/f.zip");
    EXPECT_EQ(request->size, 1234);
    EXPECT_EQ(request->user.value_or(""), "bob");
    EXPECT_EQ(request->password.value_or(""), "pw");

    request = ParseGetRequest("ftp://h/f user:a USER:b user:c size:x1");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->user.value_or(""), "c"); // the later wins; capitals are ignored
    // A size that is not a number counts as 0 and doesn't spoil the rest of the request.
    EXPECT_EQ(request->size, 0);
    // A token that was not given stays an empty optional, distinct from one given with an empty
    // value.
    EXPECT_FALSE(request->password);
    // The address is the one part that can't be missing: without it the whole request is refused,
    // even though "as:x" is well formed.
    EXPECT_FALSE(ParseGetRequest("nonsense as:x"));
}

TEST(GetRequests, ArgumentsKeepTheirBlanksAndAddressesAreDecoded) {
    auto request = ParseGetArguments(
        {"ftp://h/pub/my%20file%2B1.txt", "as:/x/my dir/out.bin", "password:two words"});
    ASSERT_TRUE(request);
    EXPECT_EQ(request->url.path, "/pub/my file+1.txt");
    EXPECT_EQ(request->localPath.value_or(""), "/x/my dir/out.bin");
    EXPECT_EQ(request->password.value_or(""), "two words");
    const struct {
        const char* encoded;
        const char* decoded;
    } cases[] = {{"100%.txt", "100%.txt"},
                 {"a%2", "a%2"},
                 {"%e2%82%ac", "\xe2\x82\xac"},
                 {"%zz", "%zz"},
                 {"plain", "plain"}};
    for (const auto& c : cases)
        EXPECT_EQ(PercentDecoded(c.encoded), c.decoded) << c.encoded;
    EXPECT_FALSE(ParseGetArguments({"ftp://h/a%00b"})); // no file has a NUL in its name
    EXPECT_FALSE(ParseGetArguments({}));
}

// "size:" is 64-bit; a figure that is no usable size is unknown (0), never some smaller number.
TEST(GetRequests, SizesPast32Bits) {
    const struct {
        const char* token;
        std::int64_t size;
    } cases[] = {
        {"size:5368709120", 5368709120},
        {"size:4294967296", 4294967296},
        {"size:9223372036854775807", INT64_MAX},
        {"size:9223372036854775808", 0},
        {"size:-5", 0},
        {"size:12abc", 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.token);
        const auto request = ParseGetRequest(std::string("ftp://h/f.iso ") + c.token);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->size, c.size);
    }
}

} // namespace
