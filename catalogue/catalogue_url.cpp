/*
 * Converts between catalogue records and address text, using the FTP URL helpers for parsing,
 * encoding and formatting.
 */
#include "catalogue/catalogue_url.h"

#include "common/ftp_url.h"

std::string CatalogueHitUrl(const CatalogueHit& hit) {
    std::string path = hit.path + hit.row.name;
    // Both folder kinds, plain and link, get the closing slash.
    if (hit.row.kind == 'd' || hit.row.kind == 'D')
        path += '/';
    FtpUrl url;
    url.host = hit.server.address;
    url.port = static_cast<std::uint16_t>(hit.server.port);
    url.path = PercentEncodePath(path);
    return FormatFtpUrl(url);
}

std::optional<CatalogueServer> ParseCatalogueServer(const std::string& text) {
    const std::optional<FtpUrl> url = ParseServerAddress(text);
    if (!url || url->host.empty())
        return std::nullopt;
    // A parsed port of 0 stands for none given.
    return CatalogueServer{url->host, url->port ? url->port : 21u};
}
