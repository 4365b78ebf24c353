// The document's pure rules: transfer types, free local names, FTP addresses, "-get" requests.

#include <gtest/gtest.h>

#include <fstream>

#include "common/settings.h"
#include "sitemap/ftp_url.h"
#include "sitemap/local_names.h"
#include "sitemap/transfer_type.h"
#include "tests/support/temp_dir.h"

namespace {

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

    NavloSettings off = settings;
    off.noExtensionAsAscii = false;
    off.viewFilesAsAscii = false;
    EXPECT_EQ(TransferTypeFor("readme", 2, off), 'I');
    EXPECT_EQ(TransferTypeFor("page.htmlx", 2, off), 'I');
}

TEST(LocalNames, FreeNamesNeverOverwrite) {
    CTempDir dir;
    const std::string readme = dir.File("readme.txt");
    EXPECT_EQ(FreeLocalName(readme), readme);
    std::ofstream(readme) << "x";
    EXPECT_EQ(FreeLocalName(readme), dir.File("readme(1).txt"));
    std::ofstream(dir.File("readme(1).txt")) << "x";
    EXPECT_EQ(FreeLocalName(readme), dir.File("readme(2).txt"));
    std::ofstream(dir.File("README")) << "x";
    EXPECT_EQ(FreeLocalName(dir.File("README")), dir.File("README(1)"));
    // A dot in a folder of the path is not the file's.
    std::filesystem::create_directory(dir.File("v1.2"));
    std::ofstream(dir.File("v1.2/notes")) << "x";
    EXPECT_EQ(FreeLocalName(dir.File("v1.2/notes")), dir.File("v1.2/notes(1)"));
}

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
    EXPECT_EQ(JoinLocalPath("/home/me/Downloads", "a"), "/home/me/Downloads/a");
    EXPECT_EQ(JoinLocalPath("/home/me/", "a"), "/home/me/a");
}

// What FormatFtpUrl writes, ParseFtpUrlText reads back.
TEST(FtpUrls, FormatReadsBack) {
    const struct {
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
    EXPECT_EQ(request->localPath.value_or(""), "/tmp/f.zip");
    EXPECT_EQ(request->size, 1234);
    EXPECT_EQ(request->user.value_or(""), "bob");
    EXPECT_EQ(request->password.value_or(""), "pw");

    request = ParseGetRequest("ftp://h/f user:a USER:b user:c size:x1");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->user.value_or(""), "c"); // the later wins; capitals are ignored
    EXPECT_EQ(request->size, 0);
    EXPECT_FALSE(request->password);
    EXPECT_FALSE(ParseGetRequest("nonsense as:x"));
}

} // namespace
