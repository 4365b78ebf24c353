#pragma once

#include <vector>

#include "catalogue/catalogue_entry.h"

class CFTP_Server;

// The folders of a site map as the catalogue holds them: the server's root and every folder
// below it (not through folder links, whose contents are their targets'), each with its
// children's rows and their fingerprint.
std::vector<CatalogueFolder> CatalogueFolders(const CFTP_Server& server);

// A fingerprint of the rows that does not depend on their order.
std::uint64_t CatalogueFingerprint(const std::vector<CatalogueRow>& rows);
