#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class UrlScheme { Ftp, Sftp };

// An "FTP://host[:port]/path" or "sftp://[user@]host[:port]/path" address: the host keeps its
// letter case, the path keeps its leading "/". The port is ours: servers do not all listen on
// 21 (or 22). An IPv6 address is written in brackets, "ftp://[2001:db8::1]:2121/pub/", and kept
// without them.
struct FtpUrl {
    std::string host;
    std::uint16_t port = 0; // 0: none given
    std::string path;
    UrlScheme scheme = UrlScheme::Ftp;
    std::string user{}; // sftp:// only, percent-decoded; empty: none given
};

// 21 for FTP, 22 for SFTP.
std::uint16_t DefaultPort(UrlScheme scheme);
// The port to connect to: the one given, else the scheme's.
inline std::uint16_t PortOf(const FtpUrl& url) {
    return url.port != 0 ? url.port : DefaultPort(url.scheme);
}

// Reads an address typed or pasted: blanks around it are not part of it.
std::optional<FtpUrl> ParseFtpUrlText(const std::string& text);
// Reads an address exactly as given: a path ending in a blank keeps it. No percent-decoding.
std::optional<FtpUrl> ParseFtpUrl(const std::string& url);
// The same for "sftp://[user@]host[:port]/path" (the scheme in any letter case); the user,
// everything before the last "@" ahead of the host, is percent-decoded.
std::optional<FtpUrl> ParseSftpUrl(const std::string& url);
// Either kind of address, as its scheme says.
std::optional<FtpUrl> ParseRemoteUrl(const std::string& url);
// Either kind, typed or pasted: blanks around it are not part of it.
std::optional<FtpUrl> ParseRemoteUrlText(const std::string& text);

// The "ftp://" text of an address that ParseFtpUrlText reads back: an IPv6 host in brackets,
// the port only when it is not 0 or `defaultPort`. An SFTP address is written "sftp://" with
// its user, if any, percent-encoded where it holds "@", ":", "/", "%" or a blank.
std::string FormatFtpUrl(const FtpUrl& url, std::uint16_t defaultPort = 21);
// The same with the scheme's own default port left out: "sftp://host/", "ftp://host:2121/".
std::string FormatRemoteUrl(const FtpUrl& url);

// A path as a URL carries it: each byte other than the unreserved ones and the path's
// delimiters written as %XX, so that a blank (a trailing one too), "%", "#" or "?" in a name
// survives whoever reads the URL.
std::string PercentEncodePath(const std::string& path);
// Undoes %XX escapes; a "%" without two hex digits after it stays as it is.
std::string PercentDecode(const std::string& text);
// `url` (as ParseRemoteUrl reads it) with its path percent-encoded; unchanged when it is no
// ftp:// or sftp:// URL.
std::string EncodedFtpUrl(const std::string& url);

// What the "Server Address" field takes: "host", "host:port", "ftp://host[:port][/folder/]" or
// "sftp://[user@]host[:port][/folder/]" (the scheme in any letter case). The path is "/" when none
// is given. Nothing when a port is given that is not a number from 1 to 65535.
std::optional<FtpUrl> ParseServerAddress(const std::string& text);

// A "-get" request: "URL [user:NAME] [password:PW] [as:LOCAL] [size:BYTES]" in any order,
// separated by blanks. Prefixes are case-sensitive; a later token overrides an earlier one;
// other tokens are ignored.
struct GetRequest {
    FtpUrl url;
    std::optional<std::string> user;
    std::optional<std::string> password;
    std::optional<std::string> localPath;
    std::int64_t size = 0; // bytes; 0 unknown (also for a negative or overflowing figure)
};

// The request as separate arguments, each one field ("as:/x/my dir/out.bin" keeps its blank);
// "%XX" in the address's path is decoded.
std::optional<GetRequest> ParseGetArguments(const std::vector<std::string>& arguments);
// The same for one text, split at blanks.
std::optional<GetRequest> ParseGetRequest(const std::string& text);

// "%XX" sequences turned into their bytes; a "%" not followed by two hex digits stays as it is.
std::string PercentDecoded(const std::string& text);
