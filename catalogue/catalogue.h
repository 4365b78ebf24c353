#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "catalogue/catalogue_entry.h"

class CFTP_Server;

// A catalogue of site maps: every node of every server file saved into it, searchable by name
// pattern, description words and server at once. Two stores implement it (SQLite embedded,
// PostgreSQL shared); both answer every query alike, since each store only narrows the
// candidates and the rules of CatalogueMatcher decide.
//
// One thread at a time. Failures leave the catalogue as it was and say why in Error().
class CCatalogue {
public:
    virtual ~CCatalogue() = default;

    // Brings the catalogue's rows of the server up to the site map: folders whose rows changed
    // since the last save are written again, folders the map no longer has are dropped, the
    // others are left alone.
    bool SaveSiteMap(const CFTP_Server& server, const std::string& serverFile,
                     CatalogueSaveCounts* counts = nullptr);
    // Writes the folders as they are, replacing any stored under the same paths (for bulk
    // loads that never held the map whole).
    bool WriteFolders(const CatalogueServer& server, const std::string& serverFile,
                      const std::vector<CatalogueFolder>& folders);
    // Drops every row of the server; `found` says whether it was there.
    bool RemoveServer(const CatalogueServer& server, bool& found);
    // Files the server's rows under another address and port; refused when that one is
    // already in the catalogue.
    bool RenameServer(const CatalogueServer& from, const CatalogueServer& to, bool& found);
    // The rows matching the query, sorted by server, folder and name. With a limit, the
    // first that many the store comes to.
    bool Find(const CatalogueQuery& query, std::vector<CatalogueHit>& hits);
    // The servers the catalogue holds, sorted.
    virtual bool Servers(std::vector<CatalogueServer>& servers) = 0;

    const std::string& Error() const { return m_error; }

protected:
    struct StoredFolder {
        std::int64_t id = 0;
        std::uint64_t fingerprint = 0;
    };
    // The candidates a store returns: the query narrowed by its index, a superset of the
    // answer. `take` returns false to stop early.
    struct Candidates {
        std::vector<std::string> nameTrigrams; // ASCII trigrams every name found must hold
        std::string likePattern;               // the name pattern in SQL LIKE form, \ escapes
        std::vector<std::string> nameRuns;     // its texts between wildcards, 3 bytes or more
        std::vector<std::string> words;        // every one a word of the description
        bool limited = false;                  // the search stops early: rows soon beat all rows
    };
    using TakeHit = bool (*)(void* context, CatalogueHit&& hit);

    virtual bool Begin() = 0;
    virtual bool Commit() = 0;
    virtual void Rollback() = 0;
    // The server's id, made when `create` (and its server file recorded when not empty); 0
    // when it is not there and not made.
    virtual std::int64_t ServerId(const CatalogueServer& server, const std::string& serverFile,
                                  bool create) = 0;
    virtual bool StoredFolders(std::int64_t server,
                               std::unordered_map<std::string, StoredFolder>& folders) = 0;
    // Replaces the rows of the folder (id 0: a new folder).
    virtual bool WriteFolder(std::int64_t server, std::int64_t id,
                             const CatalogueFolder& folder) = 0;
    virtual bool DropFolder(std::int64_t id) = 0;
    virtual bool DropServer(std::int64_t server) = 0;
    virtual bool MoveServer(std::int64_t server, const CatalogueServer& to) = 0;
    virtual bool Scan(const Candidates& candidates, void* context, TakeHit take) = 0;

    bool Fail(std::string error) {
        m_error = std::move(error);
        return false;
    }

private:
    bool Save(const CatalogueServer& server, const std::string& serverFile,
              std::vector<CatalogueFolder>& folders, bool whole, CatalogueSaveCounts& counts);

    std::string m_error;
};
