#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// An "FTP://host[:port]/path" address: the host keeps its letter case, the path keeps its
// leading "/". The port is ours: servers do not all listen on 21. An IPv6 address is written in
// brackets, "ftp://[2001:db8::1]:2121/pub/", and kept without them.
struct FtpUrl {
    std::string host;
    std::uint16_t port = 0; // 0: none given
    std::string path;
};

std::optional<FtpUrl> ParseFtpUrlText(const std::string& text);

// The "ftp://" text of an address that ParseFtpUrlText reads back: an IPv6 host in brackets,
// the port only when it is not 0 or `defaultPort`.
std::string FormatFtpUrl(const FtpUrl& url, std::uint16_t defaultPort = 21);

// What the "Server Address" field takes: "host", "host:port", or "ftp://host[:port][/folder/]"
// (the scheme in any letter case). The path is "/" when none is given. Nothing when a port is
// given that is not a number from 1 to 65535.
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
