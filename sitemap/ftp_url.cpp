/*
 * Turns address text and "-get" text into FtpUrl and GetRequest values, returning nothing when the
 * address does not parse. ParseFtpUrlText is the strict core: it wants the scheme and a "/" after
 * the host. ParseServerAddress first completes looser text to that form, while ParseGetRequest
 * hands the core its first token and reads options from the others.
 */
#include "sitemap/ftp_url.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

#include "engine/reply_assembler.h"

namespace {

std::string Trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// `prefix` must be given in capitals: only the text's letters are raised before comparing.
bool StartsWithNoCase(const std::string& text, const char* prefix) {
    for (std::size_t i = 0; prefix[i]; ++i)
        if (i >= text.size() || std::toupper(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

} // namespace

std::optional<FtpUrl> ParseFtpUrlText(const std::string& text) {
    const std::string url = Trim(text);
    if (url.size() <= 6 || !StartsWithNoCase(url, "FTP://"))
        return std::nullopt;
    const std::string rest = url.substr(6);
    const std::size_t slash = rest.find('/');
    if (slash == std::string::npos)
        return std::nullopt;
    FtpUrl parsed;
    parsed.host = rest.substr(0, slash);
    parsed.path = rest.substr(slash);
    // host:port, when what follows the last colon is a port number.
    const std::size_t colon = parsed.host.rfind(':');
    if (colon != std::string::npos) {
        // "host:" leaves no digits and is refused, and the limit of five digits keeps the number
        // well inside a long before the range test.
        const std::string digits = parsed.host.substr(colon + 1);
        if (digits.empty() || digits.size() > 5 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        const long port = std::strtol(digits.c_str(), nullptr, 10);
        if (port < 1 || port > 65535)
            return std::nullopt;
        parsed.port = static_cast<std::uint16_t>(port);
        parsed.host.resize(colon);
    }
    if (parsed.host.empty())
        return std::nullopt;
    return parsed;
}

std::optional<FtpUrl> ParseServerAddress(const std::string& text) {
    std::string address = Trim(text);
    if (address.empty())
        return std::nullopt;
    if (!StartsWithNoCase(address, "FTP://")) {
        // A bare IPv6 address has colons of its own and names no port.
        if (address.find(':') != address.rfind(':') && address.find('/') == std::string::npos)
            return FtpUrl{address, 0, "/"};
        address = "ftp://" + address;
    }
    if (address.find('/', 6) == std::string::npos)
        address += '/';
    return ParseFtpUrlText(address);
}

std::optional<GetRequest> ParseGetRequest(const std::string& text) {
    std::istringstream tokens(text);
    std::string token;
    if (!(tokens >> token))
        return std::nullopt;
    std::optional<FtpUrl> url = ParseFtpUrlText(token);
    if (!url)
        return std::nullopt;
    GetRequest request;
    request.url = *url;
    // Each substr offset is its prefix's length; a bare "as:" therefore sets an empty local path
    // rather than leaving it unset.
    while (tokens >> token) {
        if (token.starts_with("password:"))
            request.password = token.substr(9);
        else if (token.starts_with("user:"))
            request.user = token.substr(5);
        else if (token.starts_with("as:"))
            request.localPath = token.substr(3);
        else if (token.starts_with("size:"))
            request.size = LeadingNumber(token.substr(5));
    }
    return request;
}
