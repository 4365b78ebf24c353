#include "common/ftp_url.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

// The leading figure of a "size:" token, read as the C library reads a number; what is no
// usable size (negative, or beyond 63 bits) is 0, unknown.
std::int64_t SizeFigure(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::int64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        const int digit = text[i] - '0';
        if (value > (INT64_MAX - digit) / 10)
            return 0;
        value = value * 10 + digit;
    }
    return negative ? 0 : value;
}

std::string Trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool SplitHostAndPort(FtpUrl& parsed);

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    for (std::size_t i = 0; prefix[i]; ++i)
        if (i >= text.size() || std::toupper(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

} // namespace

std::optional<FtpUrl> ParseFtpUrlText(const std::string& text) {
    return ParseFtpUrl(Trim(text));
}

std::uint16_t DefaultPort(UrlScheme scheme) {
    return scheme == UrlScheme::Sftp ? 22 : 21;
}

std::optional<FtpUrl> ParseFtpUrl(const std::string& url) {
    if (url.size() <= 6 || !StartsWithNoCase(url, "FTP://"))
        return std::nullopt;
    const std::string rest = url.substr(6);
    const std::size_t slash = rest.find('/');
    if (slash == std::string::npos)
        return std::nullopt;
    FtpUrl parsed;
    parsed.host = rest.substr(0, slash);
    parsed.path = rest.substr(slash);
    if (!SplitHostAndPort(parsed))
        return std::nullopt;
    return parsed;
}

std::optional<FtpUrl> ParseSftpUrl(const std::string& url) {
    if (url.size() <= 7 || !StartsWithNoCase(url, "SFTP://"))
        return std::nullopt;
    const std::string rest = url.substr(7);
    const std::size_t slash = rest.find('/');
    if (slash == std::string::npos)
        return std::nullopt;
    FtpUrl parsed;
    parsed.scheme = UrlScheme::Sftp;
    parsed.host = rest.substr(0, slash);
    parsed.path = rest.substr(slash);
    if (const std::size_t at = parsed.host.rfind('@'); at != std::string::npos) {
        parsed.user = PercentDecoded(parsed.host.substr(0, at));
        parsed.host.erase(0, at + 1);
        if (parsed.user.empty() || parsed.user.find('\0') != std::string::npos)
            return std::nullopt;
    }
    if (!SplitHostAndPort(parsed))
        return std::nullopt;
    return parsed;
}

std::optional<FtpUrl> ParseRemoteUrl(const std::string& url) {
    if (StartsWithNoCase(url, "SFTP://"))
        return ParseSftpUrl(url);
    return ParseFtpUrl(url);
}

std::optional<FtpUrl> ParseRemoteUrlText(const std::string& text) {
    return ParseRemoteUrl(Trim(text));
}

namespace {

// Takes the port off `parsed.host` ("host:port", "[v6]:port") and the brackets off an IPv6
// address; false when the host or the port is malformed.
bool SplitHostAndPort(FtpUrl& parsed) {
    std::string portText;
    bool hasPort = false;
    if (parsed.host.starts_with('[')) {
        // "[2001:db8::1]" or "[2001:db8::1]:2121": the brackets keep the address's colons
        // apart from the port's.
        const std::size_t close = parsed.host.find(']');
        if (close == std::string::npos)
            return false;
        const std::string after = parsed.host.substr(close + 1);
        if (!after.empty() && after[0] != ':')
            return false;
        hasPort = !after.empty();
        portText = hasPort ? after.substr(1) : std::string();
        parsed.host = parsed.host.substr(1, close - 1);
        if (parsed.host.find(':') == std::string::npos)
            return false; // only an IPv6 address goes in brackets
    } else if (const std::size_t colon = parsed.host.find(':');
               colon != std::string::npos && colon == parsed.host.rfind(':')) {
        // host:port. A host with more colons is an IPv6 address without brackets, so no port.
        hasPort = true;
        portText = parsed.host.substr(colon + 1);
        parsed.host.resize(colon);
    }
    if (hasPort) {
        if (portText.empty() || portText.size() > 5 ||
            portText.find_first_not_of("0123456789") != std::string::npos)
            return false;
        const long port = std::strtol(portText.c_str(), nullptr, 10);
        if (port < 1 || port > 65535)
            return false;
        parsed.port = static_cast<std::uint16_t>(port);
    }
    return !parsed.host.empty();
}

// A user name as an address carries it: the characters that would end it or read as an
// escape written as %XX.
std::string EncodeUser(const std::string& user) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : user) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte > ' ' && byte < 0x7F && std::strchr("@:/%?#[]", c) == nullptr) {
            encoded += c;
            continue;
        }
        encoded += '%';
        encoded += kHex[byte >> 4];
        encoded += kHex[byte & 0x0F];
    }
    return encoded;
}

} // namespace

std::string FormatRemoteUrl(const FtpUrl& url) {
    return FormatFtpUrl(url, DefaultPort(url.scheme));
}

std::string FormatFtpUrl(const FtpUrl& url, std::uint16_t defaultPort) {
    const bool ipv6 = url.host.find(':') != std::string::npos;
    std::string text = url.scheme == UrlScheme::Sftp ? "sftp://" : "ftp://";
    if (url.scheme == UrlScheme::Sftp && !url.user.empty())
        text += EncodeUser(url.user) + "@";
    text += ipv6 ? "[" + url.host + "]" : url.host;
    if (url.port != 0 && url.port != defaultPort)
        text += ":" + std::to_string(url.port);
    return text + url.path;
}

std::string PercentEncodePath(const std::string& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        // RFC 3986 unreserved characters and the path's own delimiters stay as they are;
        // everything else, the blank and "%" among them, is written as %XX.
        if (std::isalnum(byte) != 0 || std::strchr("-._~!$&'()*+,;=:@/", c) != nullptr) {
            encoded += c;
            continue;
        }
        encoded += '%';
        encoded += kHex[byte >> 4];
        encoded += kHex[byte & 0x0F];
    }
    return encoded;
}

std::string PercentDecode(const std::string& text) {
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 &&
            hex(text[i + 2]) >= 0) {
            decoded += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
            continue;
        }
        decoded += text[i];
    }
    return decoded;
}

std::string EncodedFtpUrl(const std::string& url) {
    std::optional<FtpUrl> parsed = ParseRemoteUrl(url);
    if (!parsed)
        return url;
    parsed->path = PercentEncodePath(parsed->path);
    return FormatFtpUrl(*parsed, 0); // the port as given, if it was
}

std::optional<FtpUrl> ParseServerAddress(const std::string& text) {
    std::string address = Trim(text);
    if (address.empty())
        return std::nullopt;
    if (StartsWithNoCase(address, "SFTP://")) {
        if (address.find('/', 7) == std::string::npos)
            address += '/';
        return ParseSftpUrl(address);
    }
    if (!StartsWithNoCase(address, "FTP://")) {
        // A bare IPv6 address has colons of its own and names no port ("[::1]:2121" does).
        if (address.front() != '[' && address.find(':') != address.rfind(':') &&
            address.find('/') == std::string::npos)
            return FtpUrl{address, 0, "/"};
        address = "ftp://" + address;
    }
    if (address.find('/', 6) == std::string::npos)
        address += '/';
    return ParseFtpUrlText(address);
}

std::string PercentDecoded(const std::string& text) {
    auto hex = [](char c) {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                      : -1;
    };
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 &&
            hex(text[i + 2]) >= 0) {
            decoded += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

std::optional<GetRequest> ParseGetRequest(const std::string& text) {
    std::istringstream words(text);
    std::vector<std::string> arguments;
    for (std::string word; words >> word;)
        arguments.push_back(word);
    return ParseGetArguments(arguments);
}

std::optional<GetRequest> ParseGetArguments(const std::vector<std::string>& arguments) {
    if (arguments.empty())
        return std::nullopt;
    std::optional<FtpUrl> url = ParseRemoteUrlText(arguments.front());
    if (!url)
        return std::nullopt;
    GetRequest request;
    request.url = *url;
    if (!url->user.empty()) // a "user:" token still overrides it
        request.user = url->user;
    // An address's path names its file percent-encoded ("my%20file.txt"). A NUL made so
    // could name no file: the request is refused.
    const std::string path = PercentDecoded(url->path);
    if (path.find('\0') != std::string::npos)
        return std::nullopt;
    request.url.path = path;
    for (auto it = arguments.begin() + 1; it != arguments.end(); ++it) {
        const std::string& token = *it;
        if (token.starts_with("password:"))
            request.password = token.substr(9);
        else if (token.starts_with("user:"))
            request.user = token.substr(5);
        else if (token.starts_with("as:"))
            request.localPath = token.substr(3);
        else if (token.starts_with("size:"))
            request.size = SizeFigure(token.substr(5));
    }
    return request;
}
