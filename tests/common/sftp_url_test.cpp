/*
 * Checks that remote addresses split into scheme, user, host, port and path, and that formatted
 * addresses parse back to the same parts. The strict parsers give an empty optional for bad text,
 * while the ones for server addresses and get requests accept looser forms. A parsed port of 0
 * means that the text named none, and PortOf then supplies the scheme's default. Tables drive the
 * larger tests, and each loop traces the text it works on, so that a failure names its row.
 */
#include "common/ftp_url.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One row of the parse table. Where valid is false the loop moves on before the remaining fields
// are compared, so their values there are only fillers.
struct UrlCase {
    const char* text;
    bool valid;
    std::string user;
    std::string host;
    std::uint16_t port;
    std::string path;
};

} // namespace

TEST(SftpUrl, ParseTable) {
    const std::vector<UrlCase> cases = {
        {"sftp://example.org/", true, "", "example.org", 0, "/"},
        {"SFTP://Example.org/pub/file.bin", true, "", "Example.org", 0, "/pub/file.bin"},
        {"sftp://me@example.org:2222/home/me/", true, "me", "example.org", 2222, "/home/me/"},
        {"sftp://me@example.org:22/x", true, "me", "example.org", 22, "/x"},
        {"sftp://first.last%40mail.example@host/", true, "first.last@mail.example", "host", 0, "/"},
        {"sftp://a@b@host/", true, "a@b", "host", 0, "/"}, // the last "@" ends the user
        {"sftp://me@[2001:db8::1]:2222/", true, "me", "2001:db8::1", 2222, "/"},
        {"sftp://[::1]/", true, "", "::1", 0, "/"},
        {"sftp://host/with space ", true, "", "host", 0, "/with space "},
        {"sftp://host", false, "", "", 0, ""},     // no path
        {"sftp:///path", false, "", "", 0, ""},    // no host
        {"sftp://me@/path", false, "", "", 0, ""}, // a user and no host
        {"sftp://@host/", false, "", "", 0, ""},   // an empty user
        {"sftp://bad%00user@host/", false, "", "", 0, ""},
        {"sftp://host:0/", false, "", "", 0, ""},
        {"sftp://host:65536/", false, "", "", 0, ""},
        {"sftp://host:22a/", false, "", "", 0, ""},
        {"sftp://[host]/", false, "", "", 0, ""}, // brackets only around IPv6
        {"ftp://host/", false, "", "", 0, ""},    // not SFTP
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        const auto url = ParseSftpUrl(test.text);
        // ASSERT ends the whole test at the first wrong verdict, so below this line a url is
        // present just when the row calls for one.
        ASSERT_EQ(url.has_value(), test.valid);
        if (!url)
            continue;
        EXPECT_EQ(url->scheme, UrlScheme::Sftp);
        EXPECT_EQ(url->user, test.user);
        EXPECT_EQ(url->host, test.host);
        EXPECT_EQ(url->port, test.port);
        EXPECT_EQ(url->path, test.path);
    }
}

TEST(SftpUrl, DefaultPortsAndEitherScheme) {
    EXPECT_EQ(DefaultPort(UrlScheme::Ftp), 21);
    EXPECT_EQ(DefaultPort(UrlScheme::Sftp), 22);
    // The parsed port is 0 here and PortOf takes 22 from the scheme; an explicit 2222 passes
    // through.
    EXPECT_EQ(PortOf(*ParseSftpUrl("sftp://host/")), 22);
    EXPECT_EQ(PortOf(*ParseSftpUrl("sftp://host:2222/")), 2222);
    EXPECT_EQ(PortOf(*ParseFtpUrl("ftp://host/")), 21);

    const auto sftp = ParseRemoteUrl("sftp://me@host/x");
    ASSERT_TRUE(sftp);
    EXPECT_EQ(sftp->scheme, UrlScheme::Sftp);
    const auto ftp = ParseRemoteUrl("ftp://host/x");
    ASSERT_TRUE(ftp);
    EXPECT_EQ(ftp->scheme, UrlScheme::Ftp);
    EXPECT_FALSE(ParseRemoteUrl("http://host/x"));
    // ftp:// reads as it always did: no user part, and sftp:// is no FTP address.
    EXPECT_EQ(ParseFtpUrl("ftp://me@host/")->host, "me@host");
    EXPECT_TRUE(ParseFtpUrl("ftp://me@host/")->user.empty());
    EXPECT_FALSE(ParseFtpUrl("sftp://host/"));
    EXPECT_FALSE(ParseFtpUrlText(" sftp://host/ "));
}

TEST(SftpUrl, FormatReadsBack) {
    // The braces fill FtpUrl in the order host, port, path, scheme, user. A port of 0 or the
    // scheme's own default is left out of the text, so 22 vanishes from an SFTP address but stays
    // in an FTP one. The user is percent-escaped, since a bare "@" or ":" could be read as a
    // separator.
    const std::vector<std::pair<FtpUrl, std::string>> cases = {
        {{"example.org", 0, "/", UrlScheme::Sftp, ""}, "sftp://example.org/"},
        {{"example.org", 22, "/pub/", UrlScheme::Sftp, ""}, "sftp://example.org/pub/"},
        {{"example.org", 2222, "/", UrlScheme::Sftp, "me"}, "sftp://me@example.org:2222/"},
        {{"2001:db8::1", 2222, "/", UrlScheme::Sftp, "me"}, "sftp://me@[2001:db8::1]:2222/"},
        {{"host", 0, "/", UrlScheme::Sftp, "a@b:c d%"}, "sftp://a%40b%3Ac%20d%25@host/"},
        {{"host", 21, "/", UrlScheme::Ftp, ""}, "ftp://host/"},
        {{"host", 22, "/", UrlScheme::Ftp, ""}, "ftp://host:22/"},
    };
    for (const auto& [url, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(FormatRemoteUrl(url), text);
        const auto back = ParseRemoteUrl(text);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->scheme, url.scheme);
        EXPECT_EQ(back->user, url.user);
        EXPECT_EQ(back->host, url.host);
        // Compared through PortOf because a default port is lost in the text: 22 is formatted away
        // and reads back as 0, yet both stand for 22.
        EXPECT_EQ(PortOf(*back), PortOf(url));
        EXPECT_EQ(back->path, url.path);
    }
    // The FTP formatter's default port stays 21 for FTP addresses.
    EXPECT_EQ(FormatFtpUrl({"host", 2121, "/pub/"}), "ftp://host:2121/pub/");
}

TEST(SftpUrl, ServerAddressesAndGetRequestsTakeEitherScheme) {
    const struct {
        const char* text;
        UrlScheme scheme;
        std::string user, host, path;
    } addresses[] = {
        {"sftp://me@host", UrlScheme::Sftp, "me", "host", "/"},
        {" SFTP://host:2222/home/ ", UrlScheme::Sftp, "", "host", "/home/"},
        {"ftp://host", UrlScheme::Ftp, "", "host", "/"},
        {"host", UrlScheme::Ftp, "", "host", "/"},
    };
    for (const auto& c : addresses) {
        SCOPED_TRACE(c.text);
        const auto parsed = ParseServerAddress(c.text);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->scheme, c.scheme);
        EXPECT_EQ(parsed->user, c.user);
        EXPECT_EQ(parsed->host, c.host);
        EXPECT_EQ(parsed->path, c.path);
    }
    // A port above 65535 fails the whole address; it does not fall back to the default.
    EXPECT_FALSE(ParseServerAddress("sftp://host:99999/"));

    // The address's user is the login unless a "user:" token names another.
    const auto get = ParseGetArguments({"sftp://me@host/a%20b.txt", "as:/tmp/x"});
    ASSERT_TRUE(get);
    EXPECT_EQ(get->url.scheme, UrlScheme::Sftp);
    EXPECT_EQ(get->user, "me");
    EXPECT_EQ(get->url.path, "/a b.txt");
    EXPECT_EQ(ParseGetArguments({"sftp://me@host/f", "user:you"})->user, "you");
    // The token changes the login alone: the user read from the address stays in url.
    EXPECT_FALSE(ParseGetArguments({"sftp://me@host/f", "user:you"})->url.user.empty());
}
