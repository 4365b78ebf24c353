#pragma once

#include <vector>

#include "archie/archie_result.h"
#include "catalogue/catalogue_entry.h"

// A catalogue's hit as a row of the results list: the server as "host" or "host:port", the
// size in bytes, the date (UTC) and the file's percent-encoded ftp:// URL, which Get File and
// the drag hand to navlo as they do an Archie server's.
ArchieResult CatalogueResult(const CatalogueHit& hit);

// The rows of the hits that are files (folders cannot be fetched), in the hits' order.
std::vector<ArchieResult> CatalogueResults(const std::vector<CatalogueHit>& hits);
