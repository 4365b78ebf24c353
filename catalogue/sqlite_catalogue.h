#pragma once

#include <memory>
#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/sqlite_statement.h"

// The embedded catalogue: one SQLite file, with an FTS5 trigram index on the names and a word
// index on the descriptions. Each folder's rows are written together, so a folder holds one
// run of row ids and is rewritten or dropped by that run, without an index of its own.
//
// Several processes may share the file (WAL mode); writers wait for each other.
class CSqliteCatalogue final : public CCatalogue {
public:
    // Opens or makes the catalogue at `path` (its folder must exist). Null, with the reason in
    // `error`, when it cannot.
    static std::unique_ptr<CSqliteCatalogue> Open(const std::string& path, std::string& error);
    ~CSqliteCatalogue() override;

    bool Servers(std::vector<CatalogueServer>& servers) override;

private:
    explicit CSqliteCatalogue(sqlite3* db) : m_db(db) {}
    bool Prepare();
    bool Exec(const char* sql);
    bool Failed();

    bool Begin() override;
    bool Commit() override;
    void Rollback() override;
    std::int64_t ServerId(const CatalogueServer& server, const std::string& serverFile,
                          bool create) override;
    bool StoredFolders(std::int64_t server,
                       std::unordered_map<std::string, StoredFolder>& folders) override;
    bool WriteFolder(std::int64_t server, std::int64_t id, const CatalogueFolder& folder) override;
    bool DropFolder(std::int64_t id) override;
    bool DropServer(std::int64_t server) override;
    bool MoveServer(std::int64_t server, const CatalogueServer& to) override;
    bool Scan(const Candidates& candidates, void* context, TakeHit take) override;
    bool DropRows(std::int64_t id);
    // The trigrams worth asking the index for.
    std::vector<std::string> SelectiveTrigrams(const std::vector<std::string>& trigrams);

    sqlite3* m_db;
    CSqliteStatement m_addServer, m_setServerFile, m_findServer, m_folders, m_addFolder,
        m_setFolder, m_folderRows, m_unindexNames, m_unindexWords, m_dropRows, m_dropFolder,
        m_addRow, m_indexName, m_indexWords, m_serverFolders, m_dropServer, m_moveServer, m_servers,
        m_trigramRows;
};
