#pragma once

#include <optional>
#include <string>

#include "catalogue/catalogue_entry.h"

// The "ftp://" address of a hit, its path percent-encoded; a folder's ends in "/".
std::string CatalogueHitUrl(const CatalogueHit& hit);

// A server as typed: "host", "host:port", "[v6]:port" or "ftp://host[:port]/"; port 21 unless
// given. Nothing when the text names no host or a port outside 1-65535.
std::optional<CatalogueServer> ParseCatalogueServer(const std::string& text);
