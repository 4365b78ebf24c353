/*
 * Keeps the catalogue in one SQLite file, with two FTS5 indexes beside the entries: trigrams of
 * the names and words of the descriptions. The indexes hold no text of their own, so each write
 * and delete here has to update them along with the entries. A folder's entries have consecutive
 * ids, and its record keeps the first and last, by which they are later removed. Statements used
 * repeatedly are compiled once at opening; a search compiles its own.
 */
#include "catalogue/sqlite_catalogue.h"

#include <cstring>

namespace {

// With detail=none the indexes keep no token positions, so phrases cannot be searched; names are
// therefore looked up by single trigrams. The ascii tokenizer counts bytes of 128 or more as part
// of a word, as CatalogueWords does. The negative cache size is in KiB, which makes 32 MiB.
constexpr const char* kSchema = R"(
PRAGMA journal_mode = WAL;
PRAGMA synchronous = NORMAL;
PRAGMA mmap_size = 4294967296;
PRAGMA cache_size = -32768;
CREATE TABLE IF NOT EXISTS servers(
    id INTEGER PRIMARY KEY, address TEXT NOT NULL, port INTEGER NOT NULL,
    server_file TEXT NOT NULL DEFAULT '', UNIQUE(address, port));
CREATE TABLE IF NOT EXISTS folders(
    id INTEGER PRIMARY KEY, server INTEGER NOT NULL, path TEXT NOT NULL,
    fingerprint INTEGER NOT NULL, first_row INTEGER NOT NULL, last_row INTEGER NOT NULL,
    UNIQUE(server, path));
CREATE TABLE IF NOT EXISTS entries(
    id INTEGER PRIMARY KEY, folder INTEGER NOT NULL, name TEXT NOT NULL, kind INTEGER NOT NULL,
    size INTEGER NOT NULL, date INTEGER NOT NULL, description TEXT NOT NULL);
CREATE VIRTUAL TABLE IF NOT EXISTS entry_names USING fts5(
    name, content='entries', content_rowid='id', tokenize='trigram', detail=none);
CREATE VIRTUAL TABLE IF NOT EXISTS entry_words USING fts5(
    description, content='entries', content_rowid='id', tokenize='ascii', detail=none);
)";

// The query text of a set of tokens: each in double quotes (doubled inside), all required.
std::string MatchText(const std::vector<std::string>& tokens) {
    // The quotes keep characters such as "." or "-" from being read as query syntax, and tokens
    // side by side must all be present: "rea" and "ead" become "rea" "ead".
    std::string text;
    for (const std::string& token : tokens) {
        if (!text.empty())
            text += ' ';
        text += '"';
        for (char c : token) {
            if (c == '"')
                text += '"';
            text += c;
        }
        text += '"';
    }
    return text;
}

} // namespace

std::unique_ptr<CSqliteCatalogue> CSqliteCatalogue::Open(const std::string& path,
                                                         std::string& error) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails; it carries the message and
        // still has to be closed.
        error = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 10000); // another process saving its site map
    std::unique_ptr<CSqliteCatalogue> catalogue(new CSqliteCatalogue(db));
    // The statements name the tables, so the schema must be in place before they are compiled.
    if (!catalogue->Exec(kSchema) || !catalogue->Prepare()) {
        error = path + ": " + catalogue->Error();
        return nullptr;
    }
    return catalogue;
}

CSqliteCatalogue::~CSqliteCatalogue() {
    // Closed once the statements, members destroyed after this body, are finalized.
    sqlite3_close_v2(m_db);
}

// Written as "|| Failed()" after a step, it records the connection's message and supplies the
// result. It has to come before another call on the connection replaces that message.
bool CSqliteCatalogue::Failed() {
    return Fail(sqlite3_errmsg(m_db));
}

bool CSqliteCatalogue::Exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    // Copied before the free below, since SQLite allocated the message.
    const std::string error = message ? message : sqlite3_errmsg(m_db);
    sqlite3_free(message);
    return Fail(error);
}

bool CSqliteCatalogue::Prepare() {
    struct {
        CSqliteStatement* statement;
        const char* sql;
    } const statements[] = {
        {&m_addServer, "INSERT OR IGNORE INTO servers(address, port) VALUES(?1, ?2)"},
        {&m_setServerFile, "UPDATE servers SET server_file = ?2 WHERE id = ?1"},
        {&m_findServer, "SELECT id FROM servers WHERE address = ?1 AND port = ?2"},
        {&m_folders, "SELECT path, id, fingerprint FROM folders WHERE server = ?1"},
        {&m_addFolder, "INSERT INTO folders(server, path, fingerprint, first_row, last_row) "
                       "VALUES(?1, ?2, ?3, ?4, ?5)"},
        {&m_setFolder,
         "UPDATE folders SET fingerprint = ?2, first_row = ?3, last_row = ?4 WHERE id = ?1"},
        {&m_folderRows, "SELECT first_row, last_row FROM folders WHERE id = ?1"},
        {&m_unindexNames, "INSERT INTO entry_names(entry_names, rowid, name) "
                          "SELECT 'delete', id, name FROM entries WHERE id BETWEEN ?1 AND ?2"},
        {&m_unindexWords, "INSERT INTO entry_words(entry_words, rowid, description) "
                          "SELECT 'delete', id, description FROM entries "
                          "WHERE id BETWEEN ?1 AND ?2 AND description <> ''"},
        {&m_dropRows, "DELETE FROM entries WHERE id BETWEEN ?1 AND ?2"},
        {&m_dropFolder, "DELETE FROM folders WHERE id = ?1"},
        {&m_addRow, "INSERT INTO entries(folder, name, kind, size, date, description) "
                    "VALUES(?1, ?2, ?3, ?4, ?5, ?6)"},
        {&m_indexName, "INSERT INTO entry_names(rowid, name) VALUES(?1, ?2)"},
        {&m_indexWords, "INSERT INTO entry_words(rowid, description) VALUES(?1, ?2)"},
        {&m_serverFolders, "SELECT id FROM folders WHERE server = ?1"},
        {&m_dropServer, "DELETE FROM servers WHERE id = ?1"},
        {&m_moveServer, "UPDATE servers SET address = ?2, port = ?3 WHERE id = ?1"},
        {&m_servers, "SELECT address, port FROM servers ORDER BY address, port"},
        {&m_trigramRows, "SELECT count(*) FROM (SELECT rowid FROM entry_names "
                         "WHERE entry_names MATCH ?1 LIMIT ?2)"},
    };
    // Stops at the first statement that does not compile, so that the message recorded is that
    // statement's.
    for (const auto& s : statements) {
        *s.statement = CSqliteStatement(m_db, s.sql);
        if (!s.statement->Ready())
            return Failed();
    }
    return true;
}

bool CSqliteCatalogue::Begin() {
    // Takes the write lock at once. Waiting for another writer thus happens here, under the busy
    // timeout, and not halfway through when a read would have to become a write.
    return Exec("BEGIN IMMEDIATE");
}

bool CSqliteCatalogue::Commit() {
    return Exec("COMMIT");
}

void CSqliteCatalogue::Rollback() {
    // Called directly and not through Exec, so a failing rollback is not recorded over the error
    // that led to it.
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

// Returns 0 when the server is not known or a step failed. An insert that meets an existing row is
// ignored, so the id is looked up separately in either case.
std::int64_t CSqliteCatalogue::ServerId(const CatalogueServer& server,
                                        const std::string& serverFile, bool create) {
    if (create &&
        !m_addServer.Reset().Bind(1, server.address).Bind(2, std::int64_t{server.port}).Run()) {
        Failed();
        return 0;
    }
    std::int64_t id = 0;
    m_findServer.Reset().Bind(1, server.address).Bind(2, std::int64_t{server.port});
    if (m_findServer.Step() == SQLITE_ROW)
        id = m_findServer.Int(0);
    // A statement left on its row would keep its read open.
    m_findServer.Reset();
    if (id && !serverFile.empty() &&
        !m_setServerFile.Reset().Bind(1, id).Bind(2, serverFile).Run()) {
        Failed();
        return 0;
    }
    return id;
}

bool CSqliteCatalogue::StoredFolders(std::int64_t server,
                                     std::unordered_map<std::string, StoredFolder>& folders) {
    m_folders.Reset().Bind(1, server);
    int rc;
    // The loop ends on the last row or on an error; the code left in `rc` tells which.
    while ((rc = m_folders.Step()) == SQLITE_ROW)
        folders[m_folders.Text(0)] = {m_folders.Int(1),
                                      static_cast<std::uint64_t>(m_folders.Int(2))};
    m_folders.Reset();
    return rc == SQLITE_DONE || Failed();
}

// Removes a folder's entries by the id range in its record, so it must run before that record is
// changed or deleted. An index without its own text can only forget an entry when given the same
// text it was indexed with, which is still read from the entries here.
bool CSqliteCatalogue::DropRows(std::int64_t id) {
    m_folderRows.Reset().Bind(1, id);
    // A folder without a record has nothing to remove.
    if (m_folderRows.Step() != SQLITE_ROW) {
        m_folderRows.Reset();
        return true;
    }
    const std::int64_t first = m_folderRows.Int(0), last = m_folderRows.Int(1);
    m_folderRows.Reset();
    // A folder without entries has the range 1 to 0.
    if (first > last)
        return true;
    // The indexes are told the old values before the rows they came from go.
    return (m_unindexNames.Reset().Bind(1, first).Bind(2, last).Run() &&
            m_unindexWords.Reset().Bind(1, first).Bind(2, last).Run() &&
            m_dropRows.Reset().Bind(1, first).Bind(2, last).Run()) ||
           Failed();
}

// With an id, the old entries go and new ones are added under the same folder; with 0, the folder
// is created. All the entries are inserted in one go within the write transaction, which is what
// keeps their ids consecutive.
bool CSqliteCatalogue::WriteFolder(std::int64_t server, std::int64_t id,
                                   const CatalogueFolder& folder) {
    if (id && !DropRows(id))
        return false;
    const auto fingerprint = static_cast<std::int64_t>(folder.fingerprint);
    if (!id) {
        // The entries need the folder's id before their own ids are known, so the record starts
        // with the empty range 1 to 0 and gets the real one at the end.
        if (!m_addFolder.Reset()
                 .Bind(1, server)
                 .Bind(2, folder.path)
                 .Bind(3, fingerprint)
                 .Bind(4, 1)
                 .Bind(5, 0)
                 .Run())
            return Failed();
        id = sqlite3_last_insert_rowid(m_db);
    }
    std::int64_t first = 1, last = 0;
    for (const CatalogueRow& row : folder.rows) {
        if (!m_addRow.Reset()
                 .Bind(1, id)
                 .Bind(2, row.name)
                 .Bind(3, std::int64_t{row.kind})
                 .Bind(4, row.size)
                 .Bind(5, std::int64_t{row.date})
                 .Bind(6, row.description)
                 .Run())
            return Failed();
        // Read before the index inserts below, which use the same connection and may change the
        // value.
        last = sqlite3_last_insert_rowid(m_db);
        // The first entry sets the start of the range: ids 41, 42 and 43 give first 41 and last
        // 43.
        if (&row == &folder.rows.front())
            first = last;
        if (!m_indexName.Reset().Bind(1, last).Bind(2, row.name).Run())
            return Failed();
        // Entries without a description are left out of the word index. m_unindexWords skips the
        // same ones; the two must agree, as removing text that was not indexed would damage the
        // index.
        if (!row.description.empty() &&
            !m_indexWords.Reset().Bind(1, last).Bind(2, row.description).Run())
            return Failed();
    }
    // For a new folder this replaces the empty range; for an existing one it also stores the new
    // fingerprint.
    return m_setFolder.Reset()
               .Bind(1, id)
               .Bind(2, fingerprint)
               .Bind(3, first)
               .Bind(4, last)
               .Run() ||
           Failed();
}

bool CSqliteCatalogue::DropFolder(std::int64_t id) {
    return DropRows(id) && (m_dropFolder.Reset().Bind(1, id).Run() || Failed());
}

bool CSqliteCatalogue::DropServer(std::int64_t server) {
    std::vector<std::int64_t> folders;
    // The ids are gathered before anything is deleted, so that the statement is not reading the
    // folders table while DropFolder removes rows from it.
    m_serverFolders.Reset().Bind(1, server);
    while (m_serverFolders.Step() == SQLITE_ROW)
        folders.push_back(m_serverFolders.Int(0));
    m_serverFolders.Reset();
    for (std::int64_t folder : folders)
        if (!DropFolder(folder))
            return false;
    return m_dropServer.Reset().Bind(1, server).Run() || Failed();
}

// Only the server's record changes, as folders refer to it by id. It fails if another record
// already has this address and port.
bool CSqliteCatalogue::MoveServer(std::int64_t server, const CatalogueServer& to) {
    return m_moveServer.Reset()
               .Bind(1, server)
               .Bind(2, to.address)
               .Bind(3, std::int64_t{to.port})
               .Run() ||
           Failed();
}

bool CSqliteCatalogue::Servers(std::vector<CatalogueServer>& servers) {
    servers.clear();
    m_servers.Reset();
    int rc;
    // The statement itself orders by address and then port, so no sorting is needed here.
    while ((rc = m_servers.Step()) == SQLITE_ROW)
        servers.push_back({m_servers.Text(0), static_cast<std::uint32_t>(m_servers.Int(1))});
    m_servers.Reset();
    return rc == SQLITE_DONE || Failed();
}

std::vector<std::string>
CSqliteCatalogue::SelectiveTrigrams(const std::vector<std::string>& trigrams) {
    // Asking for the rows of a trigram that a third of all names hold (".zi" of every .zip)
    // costs more than checking those rows' names: only the rare trigrams go into the query,
    // or the rarest one when none is rare. A look at the first rows of each tells them apart.
    constexpr std::int64_t kRare = 5000;
    std::vector<std::string> rare;
    std::string rarest;
    // One above the cap, so that even a trigram counted at the full 5000 becomes the rarest so
    // far. When all reach the cap, the first one is kept.
    std::int64_t rarestCount = kRare + 1;
    for (const std::string& trigram : trigrams) {
        // The limit inside the statement stops the count at 5000. Counts of 5000, 120 and 5000
        // leave only the second trigram in the query.
        m_trigramRows.Reset().Bind(1, MatchText({trigram})).Bind(2, kRare);
        const std::int64_t count = m_trigramRows.Step() == SQLITE_ROW ? m_trigramRows.Int(0) : 0;
        m_trigramRows.Reset();
        if (count < kRare)
            rare.push_back(trigram);
        if (count < rarestCount) {
            rarestCount = count;
            rarest = trigram;
        }
    }
    // Gives the query at least one token whenever the pattern had one; leaving out the others only
    // lets more candidates through.
    if (rare.empty() && !trigrams.empty())
        rare.push_back(rarest.empty() ? trigrams.front() : rarest);
    return rare;
}

// A pattern whose literal runs are all shorter than three characters, such as "ab*", has no
// trigrams and does not narrow the query. With no words either, the entries table is read through.
bool CSqliteCatalogue::Scan(const Candidates& candidates, void* context, TakeHit take) {
    // Only fixed fragments go into the text; the tokens are bound. The most selective index
    // drives (the names', else the words'): its rows stream in order, so a limit stops early;
    // CROSS JOIN keeps that order, and the folder and server come by their keys.
    const bool byName = !candidates.nameTrigrams.empty();
    const bool byWords = !candidates.words.empty();
    std::string sql = "SELECT s.address, s.port, s.server_file, f.path, e.name, e.kind, e.size, "
                      "e.date, e.description FROM ";
    sql += byName    ? "entry_names CROSS JOIN entries e ON e.id = entry_names.rowid"
           : byWords ? "entry_words CROSS JOIN entries e ON e.id = entry_words.rowid"
                     : "entries e";
    sql += " CROSS JOIN folders f ON f.id = e.folder CROSS JOIN servers s ON s.id = f.server";
    if (byName)
        sql += " WHERE entry_names MATCH ?1";
    // With both conditions the names lead, and the word index only confirms each entry by its id.
    if (byName && byWords)
        sql += " AND e.id IN (SELECT rowid FROM entry_words WHERE entry_words MATCH ?2)";
    else if (byWords)
        sql += " WHERE entry_words MATCH ?2";
    // Compiled for each call because the text depends on which conditions are present.
    CSqliteStatement query(m_db, sql.c_str());
    if (!query.Ready())
        return Failed();
    if (byName)
        query.Bind(1, MatchText(SelectiveTrigrams(candidates.nameTrigrams)));
    // The words are parameter 2 even when there is no name condition; SQLite numbers parameters by
    // the written index, so the unused 1 does no harm.
    if (!candidates.words.empty())
        query.Bind(2, MatchText(candidates.words));
    int rc;
    while ((rc = query.Step()) == SQLITE_ROW) {
        CatalogueHit hit;
        hit.server = {query.Text(0), static_cast<std::uint32_t>(query.Int(1))};
        hit.serverFile = query.Text(2);
        hit.path = query.Text(3);
        // The column numbers follow the SELECT above; the kind comes back from its character code.
        hit.row = {query.Text(4), static_cast<char>(query.Int(5)), query.Int(6),
                   static_cast<CTime>(query.Int(7)), query.Text(8)};
        // Having enough is a success. The local statement is finalized on return, which ends the
        // query.
        if (!take(context, std::move(hit)))
            return true;
    }
    return rc == SQLITE_DONE || Failed();
}
