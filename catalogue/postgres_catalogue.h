#pragma once

#include <memory>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"

struct pg_conn;

// The shared catalogue: tables in a PostgreSQL database that many machines use, with a pg_trgm
// index on the names and an index on each description's words (kept as an array, by the same
// rule the embedded catalogue and the final check use).
//
// Names are the servers' bytes: a database in the SQL_ASCII encoding keeps any of them; one in
// UTF8 refuses a site map with a name that is not UTF-8.
class CPostgresCatalogue final : public CCatalogue {
public:
    // Connects with a libpq connection string ("host=... dbname=... user=...", or a
    // postgresql:// address) and makes the tables if they are missing. `password`, when not
    // empty, is used unless the string names one. Null, with the reason in `error`, when it
    // cannot.
    static std::unique_ptr<CPostgresCatalogue>
    Open(const std::string& connection, const std::string& password, std::string& error);
    ~CPostgresCatalogue() override;

    bool Servers(std::vector<CatalogueServer>& servers) override;

private:
    explicit CPostgresCatalogue(pg_conn* connection) : m_connection(connection) {}
    // Runs a command with bound text parameters; true when it succeeded. `rows` (optional)
    // receives the result's cells, row by row.
    bool Run(const char* sql, const std::vector<std::string>& parameters,
             std::vector<std::vector<std::string>>* rows = nullptr);
    bool Flush();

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
    // The LIKE pattern worth asking the index for: the rare texts of the name pattern
    // (`indexed`), else the whole pattern, to be checked on every row.
    std::string SelectiveLikePattern(const Candidates& candidates, bool& indexed);
    // The rows of the query, handed to `take` until it says enough.
    bool ScanRows(const std::string& sql, const std::vector<std::string>& parameters, bool limited,
                  void* context, TakeHit take);

    pg_conn* m_connection;
    std::string m_copy; // rows written but not yet sent, in COPY's text form
};
