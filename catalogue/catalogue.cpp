/*
 * Brings a stored catalogue in line with site maps and searches it, leaving the storage itself to
 * virtual calls that a store implements. Each change runs as one transaction: Begin, a lookup of
 * the server's id, the edits, then Commit, or Rollback when a step fails. Searching hands the
 * store a loose set of conditions and tests every candidate it returns against the exact matcher
 * before keeping it.
 */
#include "catalogue/catalogue.h"

#include <algorithm>
#include <tuple>

#include "catalogue/catalogue_matcher.h"
#include "catalogue/catalogue_rows.h"
#include "sitemap/ftp_server.h"

// A port of 0 in the settings is filed as 21, so both spellings reach the same server key. The
// counts are copied out on failure too, and are then all zero.
bool CCatalogue::SaveSiteMap(const CFTP_Server& server, const std::string& serverFile,
                             CatalogueSaveCounts* counts) {
    std::vector<CatalogueFolder> folders = CatalogueFolders(server);
    const ServerSettings& settings = server.Settings();
    CatalogueSaveCounts made;
    const bool ok = Save({settings.address, settings.port ? settings.port : 21}, serverFile,
                         folders, true, made);
    if (counts)
        *counts = made;
    return ok;
}

// Passing false for whole means stored folders missing from the list stay, and a listed folder is
// rewritten even when its fingerprint is unchanged.
bool CCatalogue::WriteFolders(const CatalogueServer& server, const std::string& serverFile,
                              const std::vector<CatalogueFolder>& folders) {
    CatalogueSaveCounts counts;
    auto copy = folders;
    return Save(server, serverFile, copy, false, counts);
}

bool CCatalogue::Save(const CatalogueServer& server, const std::string& serverFile,
                      std::vector<CatalogueFolder>& folders, bool whole,
                      CatalogueSaveCounts& counts) {
    if (server.address.empty())
        return Fail("the site map names no server");
    if (!Begin())
        return false;
    // With create set, an id of 0 can only mean failure, so it ends the save.
    const std::int64_t id = ServerId(server, serverFile, true);
    std::unordered_map<std::string, StoredFolder> stored;
    bool ok = id != 0 && StoredFolders(id, stored);
    for (std::size_t i = 0; ok && i < folders.size(); ++i) {
        const CatalogueFolder& folder = folders[i];
        const auto found = stored.find(folder.path);
        std::int64_t folderId = 0;
        if (found != stored.end()) {
            folderId = found->second.id;
            const bool same = found->second.fingerprint == folder.fingerprint;
            // Erasing each folder met leaves in stored just those the map lacks, which the drop
            // loop relies on. The id has to be copied out first, as erase invalidates found. With
            // /a/ and /b/ stored and only /a/ in the map, /b/ remains and is dropped.
            stored.erase(found);
            if (same && whole)
                continue;
        }
        ok = WriteFolder(id, folderId, folder);
        ++counts.foldersWritten;
        counts.rowsWritten += folder.rows.size();
    }
    // A whole site map: what it no longer holds goes.
    for (auto it = stored.begin(); ok && whole && it != stored.end(); ++it) {
        ok = DropFolder(it->second.id);
        ++counts.foldersDropped;
    }
    if (!ok || !Commit()) {
        // The message is copied before Rollback so that nothing done there can replace it. The
        // counts are cleared because the writes they tallied are undone.
        const std::string error = Error();
        Rollback();
        counts = {};
        return Fail(error);
    }
    return true;
}

// A server that is not there is no error: the empty transaction commits and the result is true
// with found false.
bool CCatalogue::RemoveServer(const CatalogueServer& server, bool& found) {
    found = false;
    if (!Begin())
        return false;
    const std::int64_t id = ServerId(server, {}, false);
    found = id != 0;
    if ((found && !DropServer(id)) || !Commit()) {
        const std::string error = Error();
        Rollback();
        found = false;
        return Fail(error);
    }
    return true;
}

bool CCatalogue::RenameServer(const CatalogueServer& from, const CatalogueServer& to, bool& found) {
    found = false;
    if (to.address.empty())
        return Fail("no address to rename to");
    if (!Begin())
        return false;
    const std::int64_t id = ServerId(from, {}, false);
    found = id != 0;
    bool ok = true;
    // Renaming a server to itself skips the lookup of the target, which would otherwise find the
    // server's own entry and refuse.
    if (found && !(from == to)) {
        if (ServerId(to, {}, false) != 0)
            ok = Fail(CatalogueServerName(to) + " is already in the catalogue");
        else
            ok = MoveServer(id, to);
    }
    if (!ok || !Commit()) {
        const std::string error = Error();
        Rollback();
        found = false;
        return Fail(error);
    }
    return true;
}

namespace {

struct FindContext {
    const CCatalogueMatcher* matcher;
    std::size_t limit;
    std::vector<CatalogueHit>* hits;
};

// Returning false stops the scan. With a limit of 2, the second match makes the size 2, and 2 < 2
// ends it; a rejected row never counts towards the limit.
bool TakeMatching(void* context, CatalogueHit&& hit) {
    auto& find = *static_cast<FindContext*>(context);
    if (!find.matcher->Matches(hit.server, hit.row))
        return true;
    find.hits->push_back(std::move(hit));
    return find.limit == 0 || find.hits->size() < find.limit;
}

} // namespace

bool CCatalogue::Find(const CatalogueQuery& query, std::vector<CatalogueHit>& hits) {
    hits.clear();
    const CCatalogueMatcher matcher(query);
    Candidates candidates;
    candidates.nameTrigrams = CatalogueNameTrigrams(matcher.NamePattern());
    candidates.likePattern = CatalogueLikePattern(matcher.NamePattern());
    candidates.nameRuns = CatalogueNameRuns(matcher.NamePattern());
    candidates.words = matcher.Words();
    candidates.limited = query.limit != 0;
    // The context points at locals of this call, so a store must not keep it once Scan returns.
    FindContext context{&matcher, query.limit, &hits};
    if (!Scan(candidates, &context, TakeMatching)) {
        hits.clear();
        return false;
    }
    auto key = [](const CatalogueHit& h) {
        return std::tie(h.server.address, h.server.port, h.path, h.row.name, h.row.kind);
    };
    // Sorting comes after the limit has cut the scan, so a limited result is ordered but need not
    // hold the lowest keys of all matches.
    std::sort(hits.begin(), hits.end(),
              [&key](const CatalogueHit& a, const CatalogueHit& b) { return key(a) < key(b); });
    return true;
}
