/*
 * Keeps the catalogue in PostgreSQL through one libpq connection, which the object owns. Writes
 * happen between Begin and Commit: folder records go to the server at once, while their entries
 * collect in a buffer that is sent by COPY when it grows large, before any delete, and at Commit.
 * Searches build one SELECT from the candidate conditions and hand its rows to a callback until
 * that says enough. Ids are the database's own, and 0 stands for no id.
 */
#include "catalogue/postgres_catalogue.h"

#include <libpq-fe.h>

#include <algorithm>
#include <tuple>

#include "catalogue/catalogue_matcher.h"

namespace {

// A search's rows find their folder and server by key: a hash of every folder, built before
// the first row comes, would cost more than the rows themselves. Nor are workers started for
// a search, which mostly wants its first rows soon.
constexpr const char* kSchema = R"(
SET client_min_messages = warning;
SET enable_hashjoin = off;
SET enable_mergejoin = off;
SET max_parallel_workers_per_gather = 0;
CREATE EXTENSION IF NOT EXISTS pg_trgm;
CREATE TABLE IF NOT EXISTS catalogue_servers(
    id bigserial PRIMARY KEY, address text NOT NULL, port integer NOT NULL,
    server_file text NOT NULL DEFAULT '', UNIQUE(address, port));
CREATE TABLE IF NOT EXISTS catalogue_folders(
    id bigserial PRIMARY KEY, server bigint NOT NULL, path text NOT NULL,
    fingerprint bigint NOT NULL, UNIQUE(server, path));
CREATE TABLE IF NOT EXISTS catalogue_entries(
    folder bigint NOT NULL, name text NOT NULL, kind smallint NOT NULL, size bigint NOT NULL,
    date integer NOT NULL, description text NOT NULL, words text[]);
CREATE INDEX IF NOT EXISTS catalogue_entries_folder ON catalogue_entries(folder);
CREATE INDEX IF NOT EXISTS catalogue_entries_name ON catalogue_entries
    USING gin(name gin_trgm_ops);
CREATE INDEX IF NOT EXISTS catalogue_entries_words ON catalogue_entries USING gin(words);
)";

// libpq ends its messages with a newline, which would show in the error text.
std::string Trimmed(const char* message) {
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// A field of COPY's text form. A NUL cannot be held by a text column and is left out.
void AppendField(std::string& out, std::string_view value) {
    // Tabs and newlines separate fields and rows in this form, and a backslash starts an escape,
    // so each is written as an escape to stay part of the value.
    for (char c : value) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\0':
            break;
        default:
            out += c;
        }
    }
}

// A text[] literal of words, which hold only letters, digits and bytes of 128 or more.
std::string ArrayLiteral(const std::vector<std::string>& words) {
    // The quotes keep a word such as "null" from being read as a missing element. Two words give
    // {"a","b"}, none gives {}.
    std::string literal = "{";
    for (const std::string& word : words) {
        if (literal.size() > 1)
            literal += ',';
        literal += '"' + word + '"';
    }
    return literal + "}";
}

struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

} // namespace

std::unique_ptr<CPostgresCatalogue> CPostgresCatalogue::Open(const std::string& connection,
                                                             const std::string& password,
                                                             std::string& error) {
    // The arrays end at the first null key, so an empty password leaves "dbname" as the only
    // parameter. The final argument 1 of the connect call lets "dbname" hold a whole connection
    // string.
    const char* keys[] = {"dbname", password.empty() ? nullptr : "password", nullptr};
    const char* values[] = {connection.c_str(), password.c_str(), nullptr};
    PGconn* made = PQconnectdbParams(keys, values, 1);
    // A null connection means libpq could not even allocate one, so there is no message to read
    // from it. A failed but non-null one still has to be finished.
    if (!made || PQstatus(made) != CONNECTION_OK) {
        error = made ? Trimmed(PQerrorMessage(made)) : "out of memory";
        PQfinish(made);
        return nullptr;
    }
    // From here the catalogue owns the connection, so the failure return below closes it through
    // the destructor.
    std::unique_ptr<CPostgresCatalogue> catalogue(new CPostgresCatalogue(made));
    // PQexec stops at the first statement that fails and returns its result, so one check covers
    // the whole script. The SET lines hold for this session only and therefore run at every open.
    Result schema(PQexec(made, kSchema));
    if (PQresultStatus(schema.get()) != PGRES_COMMAND_OK) {
        error = Trimmed(PQerrorMessage(made));
        return nullptr;
    }
    return catalogue;
}

CPostgresCatalogue::~CPostgresCatalogue() {
    PQfinish(m_connection);
}

bool CPostgresCatalogue::Run(const char* sql, const std::vector<std::string>& parameters,
                             std::vector<std::vector<std::string>>* rows) {
    // These pointers lead into `parameters`, which must stay unchanged until the call returns. No
    // types are given, so the server works them out from the statement; that is how numbers can be
    // passed as text.
    std::vector<const char*> values;
    for (const std::string& p : parameters)
        values.push_back(p.c_str());
    Result result(PQexecParams(m_connection, sql, static_cast<int>(values.size()), nullptr,
                               values.data(), nullptr, nullptr, 0));
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        return Fail(Trimmed(PQerrorMessage(m_connection)));
    // A command without a result set leaves `rows` empty. A NULL cell arrives as an empty string.
    if (rows) {
        rows->clear();
        for (int r = 0; r < PQntuples(result.get()); ++r) {
            auto& row = rows->emplace_back();
            for (int c = 0; c < PQnfields(result.get()); ++c)
                row.emplace_back(PQgetvalue(result.get(), r, c), PQgetlength(result.get(), r, c));
        }
    }
    return true;
}

// Sends the buffered entries as one COPY and empties the buffer. Nothing buffered counts as
// success, so callers can flush without asking first.
bool CPostgresCatalogue::Flush() {
    if (m_copy.empty())
        return true;
    Result start(PQexec(m_connection, "COPY catalogue_entries(folder, name, kind, size, date, "
                                      "description, words) FROM STDIN"));
    if (PQresultStatus(start.get()) != PGRES_COPY_IN)
        return Fail(Trimmed(PQerrorMessage(m_connection)));
    const bool sent =
        PQputCopyData(m_connection, m_copy.data(), static_cast<int>(m_copy.size())) == 1;
    // Emptied whether or not the sending worked, so the same rows are not sent twice.
    m_copy.clear();
    // A message in place of null makes the server abandon the COPY, so a partly sent buffer does
    // not count as complete.
    if (PQputCopyEnd(m_connection, sent ? nullptr : "the rows could not be sent") != 1)
        return Fail(Trimmed(PQerrorMessage(m_connection)));
    bool ok = true;
    // The server reports a refused row only here. The results must be read until null before the
    // connection accepts another command.
    while (PGresult* raw = PQgetResult(m_connection)) {
        Result result(raw);
        if (PQresultStatus(raw) != PGRES_COMMAND_OK)
            ok = Fail(Trimmed(PQerrorMessage(m_connection)));
    }
    return ok;
}

// Rows left over from an earlier transaction must not slip into this one.
bool CPostgresCatalogue::Begin() {
    m_copy.clear();
    return Run("BEGIN", {});
}

bool CPostgresCatalogue::Commit() {
    // The last rows have to arrive inside the transaction; if sending them fails, COMMIT is not
    // issued.
    return Flush() && Run("COMMIT", {});
}

void CPostgresCatalogue::Rollback() {
    m_copy.clear();
    Result result(PQexec(m_connection, "ROLLBACK"));
}

// Returns 0 both when the server is not known and when a command failed; a bigserial id starts at
// 1, so 0 is free for this. An empty `serverFile` leaves the stored one as it is.
std::int64_t CPostgresCatalogue::ServerId(const CatalogueServer& server,
                                          const std::string& serverFile, bool create) {
    const std::vector<std::string> key = {server.address, std::to_string(server.port)};
    // An existing row is kept and no conflict is raised, but such an insert reports no id, hence
    // the SELECT that follows in both cases.
    if (create && !Run("INSERT INTO catalogue_servers(address, port) VALUES($1, $2) "
                       "ON CONFLICT DO NOTHING",
                       key))
        return 0;
    std::vector<std::vector<std::string>> rows;
    if (!Run("SELECT id FROM catalogue_servers WHERE address = $1 AND port = $2", key, &rows) ||
        rows.empty())
        return 0;
    const std::int64_t id = std::stoll(rows[0][0]);
    if (!serverFile.empty() && !Run("UPDATE catalogue_servers SET server_file = $2 WHERE id = $1",
                                    {std::to_string(id), serverFile}))
        return 0;
    return id;
}

bool CPostgresCatalogue::StoredFolders(std::int64_t server,
                                       std::unordered_map<std::string, StoredFolder>& folders) {
    std::vector<std::vector<std::string>> rows;
    if (!Run("SELECT path, id, fingerprint FROM catalogue_folders WHERE server = $1",
             {std::to_string(server)}, &rows))
        return false;
    // The column is a signed bigint, so the fingerprint's bits are read back through a cast: one
    // with all bits set is stored as -1. Entries are added to `folders` without clearing it.
    for (const auto& row : rows)
        folders[row[0]] = {std::stoll(row[1]), static_cast<std::uint64_t>(std::stoll(row[2]))};
    return true;
}

// With an id the folder's entries are replaced; with 0 the folder is created first, because each
// entry line begins with its id.
bool CPostgresCatalogue::WriteFolder(std::int64_t server, std::int64_t id,
                                     const CatalogueFolder& folder) {
    const std::string fingerprint = std::to_string(static_cast<std::int64_t>(folder.fingerprint));
    if (id) {
        // Entries of this folder still in the buffer would escape the DELETE and be added after
        // it, so they are sent first.
        if (!Flush() ||
            !Run("DELETE FROM catalogue_entries WHERE folder = $1", {std::to_string(id)}) ||
            !Run("UPDATE catalogue_folders SET fingerprint = $2 WHERE id = $1",
                 {std::to_string(id), fingerprint}))
            return false;
    } else {
        std::vector<std::vector<std::string>> rows;
        if (!Run("INSERT INTO catalogue_folders(server, path, fingerprint) VALUES($1, $2, $3) "
                 "RETURNING id",
                 {std::to_string(server), folder.path, fingerprint}, &rows))
            return false;
        id = std::stoll(rows[0][0]);
    }
    const std::string folderField = std::to_string(id) + '\t';
    for (const CatalogueRow& row : folder.rows) {
        m_copy += folderField;
        AppendField(m_copy, row.name);
        // The kind letter is stored as its character code, so 'd' becomes 100; HitOf turns it
        // back. These fields are plain numbers and need no escaping.
        m_copy += '\t' + std::to_string(static_cast<int>(row.kind)) + '\t' +
                  std::to_string(row.size) + '\t' + std::to_string(row.date) + '\t';
        AppendField(m_copy, row.description);
        const std::vector<std::string> words = CatalogueWords(row.description);
        m_copy += '\t';
        // COPY's mark for NULL: an entry without words holds no array.
        if (words.empty())
            m_copy += "\\N";
        else
            AppendField(m_copy, ArrayLiteral(words));
        m_copy += '\n';
    }
    // The buffer is sent once it reaches 8 MiB (8 << 20 = 8388608 bytes). This is checked after
    // each folder, so a large folder can take it beyond that.
    return m_copy.size() < (8u << 20) || Flush();
}

// The tables have no foreign keys, so nothing cascades: the entries are deleted explicitly.
// Buffered ones are sent first so that they cannot arrive after their folder is gone.
bool CPostgresCatalogue::DropFolder(std::int64_t id) {
    const std::vector<std::string> key = {std::to_string(id)};
    return Flush() && Run("DELETE FROM catalogue_entries WHERE folder = $1", key) &&
           Run("DELETE FROM catalogue_folders WHERE id = $1", key);
}

bool CPostgresCatalogue::DropServer(std::int64_t server) {
    const std::vector<std::string> key = {std::to_string(server)};
    // The order matters: the entries are found through the folder rows, so those must still exist
    // when the entries go.
    return Flush() &&
           Run("DELETE FROM catalogue_entries WHERE folder IN "
               "(SELECT id FROM catalogue_folders WHERE server = $1)",
               key) &&
           Run("DELETE FROM catalogue_folders WHERE server = $1", key) &&
           Run("DELETE FROM catalogue_servers WHERE id = $1", key);
}

// Folders refer to the server by id, so this one row is all that changes. The command fails when
// another server already has that address and port.
bool CPostgresCatalogue::MoveServer(std::int64_t server, const CatalogueServer& to) {
    return Run("UPDATE catalogue_servers SET address = $2, port = $3 WHERE id = $1",
               {std::to_string(server), to.address, std::to_string(to.port)});
}

bool CPostgresCatalogue::Servers(std::vector<CatalogueServer>& servers) {
    servers.clear();
    std::vector<std::vector<std::string>> rows;
    if (!Run("SELECT address, port FROM catalogue_servers", {}, &rows))
        return false;
    for (const auto& row : rows)
        servers.push_back({row[0], static_cast<std::uint32_t>(std::stoul(row[1]))});
    // Sorted here and not in SQL, so the order goes by bytes whatever the database's collation is.
    std::sort(servers.begin(), servers.end(), [](const auto& a, const auto& b) {
        return std::tie(a.address, a.port) < std::tie(b.address, b.port);
    });
    return true;
}

std::string CPostgresCatalogue::SelectiveLikePattern(const Candidates& candidates, bool& indexed) {
    // As in the embedded store: a text of the pattern that a third of all names hold (".zip")
    // would have the index gather all those rows first. Only the rare texts are asked of the
    // index, when there are any; a look at the first rows of each tells them apart. With none,
    // the rows are read in order and the pattern checked on each, so a limit stops early.
    constexpr int kRare = 5000;
    std::string rare;
    indexed = false;
    // For "*report*.zip" with many zip files, only "report" is rare and the result is "%report%".
    // Were both rare, it would be "%report%.zip%". Either is looser than the full pattern, so the
    // rows found are still only candidates.
    for (const std::string& run : candidates.nameRuns) {
        const std::string like = "%" + CatalogueLikePattern(run) + "%";
        std::vector<std::vector<std::string>> rows;
        // The inner LIMIT ends the count at 5000, so a result of 5000 means that many or more. If
        // the probe fails, the whole pattern is used without the index.
        if (!Run("SELECT count(*) FROM (SELECT 1 FROM catalogue_entries WHERE name ILIKE $1 "
                 "LIMIT $2) AS probe",
                 {like, std::to_string(kRare)}, &rows) ||
            rows.empty())
            return candidates.likePattern;
        if (std::stoi(rows[0][0]) < kRare)
            rare += like.substr(rare.empty() ? 0 : 1); // "%a%" then "b%": "%a%b%"
    }
    indexed = !rare.empty();
    return indexed ? rare : candidates.likePattern;
}

bool CPostgresCatalogue::Scan(const Candidates& candidates, void* context, TakeHit take) {
    // Only fixed fragments go into the text; the pattern and the words are bound.
    std::string sql =
        "SELECT s.address, s.port, s.server_file, f.path, e.name, e.kind, e.size, e.date, "
        "e.description FROM catalogue_entries e JOIN catalogue_folders f ON f.id = e.folder "
        "JOIN catalogue_servers s ON s.id = f.server WHERE true";
    std::vector<std::string> parameters;
    // A lone "%" fits every name, so it adds no condition.
    if (!candidates.likePattern.empty() && candidates.likePattern != "%") {
        bool indexed = false;
        parameters.push_back(SelectiveLikePattern(candidates, indexed));
        // "name || ''" is not what the index holds: the planner reads the table instead.
        sql += indexed ? " AND e.name ILIKE $" : " AND (e.name || '') ILIKE $";
        // The number is taken after the value is appended, so it matches the value's place whether
        // or not the other condition is present.
        sql += std::to_string(parameters.size());
    }
    if (!candidates.words.empty()) {
        parameters.push_back(ArrayLiteral(candidates.words));
        // "@>" asks that the entry's array contain all the given words; an entry whose words are
        // NULL does not pass.
        sql += " AND e.words @> $" + std::to_string(parameters.size()) + "::text[]";
    }
    return ScanRows(sql, parameters, candidates.limited, context, take);
}

namespace {

// The cell numbers follow the column order of the SELECT in Scan; change the two together.
CatalogueHit HitOf(const PGresult* result, int row) {
    auto cell = [result, row](int c) {
        return std::string(PQgetvalue(result, row, c), PQgetlength(result, row, c));
    };
    CatalogueHit hit;
    hit.server = {cell(0), static_cast<std::uint32_t>(std::stoul(cell(1)))};
    hit.serverFile = cell(2);
    hit.path = cell(3);
    hit.row = {cell(4), static_cast<char>(std::stoi(cell(5))), std::stoll(cell(6)),
               static_cast<CTime>(std::stol(cell(7))), cell(8)};
    return hit;
}

} // namespace

bool CPostgresCatalogue::ScanRows(const std::string& sql,
                                  const std::vector<std::string>& parameters, bool limited,
                                  void* context, TakeHit take) {
    // Sent as one statement with its values, so that it is planned for them (the trigram index
    // is of use only for a pattern it can see). A search with a limit takes the rows one by one
    // and stops the query when it has enough; one without takes them all at once.
    std::vector<const char*> values;
    for (const std::string& p : parameters)
        values.push_back(p.c_str());
    // Single-row mode can only be chosen right after sending, before the first result is fetched.
    if (!PQsendQueryParams(m_connection, sql.c_str(), static_cast<int>(values.size()), nullptr,
                           values.data(), nullptr, nullptr, 0) ||
        (limited && !PQsetSingleRowMode(m_connection)))
        return Fail(Trimmed(PQerrorMessage(m_connection)));
    bool taking = true, ok = true;
    // Runs until null even after `take` has had enough, since unread results would block the next
    // command on this connection.
    while (PGresult* raw = PQgetResult(m_connection)) {
        Result result(raw);
        const ExecStatusType status = PQresultStatus(raw);
        if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK) {
            // A cancelled query ends in an error of its own; once the taking has stopped, that is
            // expected and does not count as a failure.
            if (taking)
                ok = Fail(Trimmed(PQerrorMessage(m_connection)));
            continue;
        }
        for (int r = 0; taking && r < PQntuples(raw); ++r) {
            if (take(context, HitOf(raw, r)))
                continue;
            // Enough: the server stops the query, and what it still sends is read away.
            taking = false;
            // This only asks the server to stop; rows already on their way still come and are
            // skipped by the loop.
            if (PGcancel* cancel = PQgetCancel(m_connection)) {
                char message[256];
                PQcancel(cancel, message, sizeof message);
                PQfreeCancel(cancel);
            }
        }
    }
    return ok;
}
