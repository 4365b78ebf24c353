#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/ftp_time.h"

// A server as the catalogue files it: its address and port, the key of its rows.
struct CatalogueServer {
    std::string address;
    std::uint32_t port = 21;

    bool operator==(const CatalogueServer&) const = default;
};

// One node of a site map as the catalogue holds it. Kind is the letter navlo-tool's dumps use:
// 'd' folder, 'D' folder link, 'f' file, 'F' file link.
struct CatalogueRow {
    std::string name;
    char kind = 'f';
    std::int64_t size = 0; // files only; 0 for folders
    CTime date = kUnknownTime;
    std::string description;
};

// The rows of one folder of a site map, with a fingerprint of them that tells whether the
// folder changed since the catalogue last wrote it.
struct CatalogueFolder {
    std::string path; // "/" or "/pub/sub/"
    std::uint64_t fingerprint = 0;
    std::vector<CatalogueRow> rows;
};

// A search: every part left empty matches everything.
struct CatalogueQuery {
    std::string named;     // as Find's "Named" text: a plain text finds names containing it
    std::string words;     // every word of it must be a word of the description
    std::string server;    // as "Named", tried on "address" and "address:port"
    std::size_t limit = 0; // 0: no limit
};

// One row a search found, with the server file the row came from (empty when unknown).
struct CatalogueHit {
    CatalogueServer server;
    std::string serverFile;
    std::string path; // the folder's path
    CatalogueRow row;
};

// What a save wrote: the folders whose rows were written again or dropped, and the rows written.
struct CatalogueSaveCounts {
    std::size_t foldersWritten = 0;
    std::size_t foldersDropped = 0;
    std::size_t rowsWritten = 0;
};
