/*
 * Flattens a site map's folder tree into a list, each parent before the folders below it. Every
 * folder gets one row per child and a fingerprint summed from the hashes of those rows. The stores
 * keep that fingerprint, so a change to the hashing makes it differ from the values already
 * stored.
 */
#include "catalogue/catalogue_rows.h"

#include "sitemap/ftp_directory.h"
#include "sitemap/ftp_file_base.h"
#include "sitemap/ftp_server.h"

namespace {

std::uint64_t Mix(std::uint64_t hash, std::string_view bytes) {
    for (unsigned char c : bytes)
        hash = (hash ^ c) * 0x100000001b3ULL; // FNV-1a
    // Without an end mark, the fields "ab", "c" and "a", "bc" would hash alike.
    return (hash ^ 0xff) * 0x100000001b3ULL;  // ends the field
}

std::uint64_t RowHash(const CatalogueRow& row) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    hash = Mix(hash, row.name);
    hash = Mix(hash, std::string_view(&row.kind, 1));
    hash = Mix(hash, std::to_string(row.size));
    hash = Mix(hash, std::to_string(row.date));
    hash = Mix(hash, row.description);
    // A final scramble so that summing the rows' hashes keeps their bits apart.
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdULL;
    hash ^= hash >> 33;
    return hash;
}

char KindOf(NodeType type) {
    switch (type) {
    case NODE_FOLDER:
        return 'd';
    case NODE_FOLDER_LINK:
        return 'D';
    case NODE_FILE_LINK:
        return 'F';
    default:
        return 'f';
    }
}

void AddFolder(std::vector<CatalogueFolder>& out, const std::string& path,
               const CFTP_Directory& folder) {
    CatalogueFolder made;
    made.path = path;
    std::vector<const CFTP_Directory*> below;
    std::vector<std::string> belowPaths;
    folder.Folders().ForEach([&](const CFTP_FolderBase& child) {
        made.rows.push_back(
            {child.Name(), KindOf(child.GetType()), 0, child.GetDate(), child.GetDescription()});
        // A folder link gets a row but is not entered. Paths end in "/", so "pub" under "/"
        // becomes "/pub/".
        if (child.GetType() == NODE_FOLDER) {
            below.push_back(static_cast<const CFTP_Directory*>(&child));
            belowPaths.push_back(path + child.Name() + "/");
        }
    });
    folder.Files().ForEach([&](const CFTP_FileBase& child) {
        made.rows.push_back({child.Name(), KindOf(child.GetType()), child.GetSize(),
                             child.GetDate(), child.GetDescription()});
    });
    made.fingerprint = CatalogueFingerprint(made.rows);
    out.push_back(std::move(made));
    for (std::size_t i = 0; i < below.size(); ++i)
        AddFolder(out, belowPaths[i], *below[i]);
}

} // namespace

std::uint64_t CatalogueFingerprint(const std::vector<CatalogueRow>& rows) {
    // Addition makes the order irrelevant and wraps at 64 bits. Unlike XOR, it does not let two
    // equal rows cancel out. No rows give 0.
    std::uint64_t sum = rows.size();
    for (const CatalogueRow& row : rows)
        sum += RowHash(row);
    return sum;
}

std::vector<CatalogueFolder> CatalogueFolders(const CFTP_Server& server) {
    std::vector<CatalogueFolder> folders;
    AddFolder(folders, "/", server);
    return folders;
}
