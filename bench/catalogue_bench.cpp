// The catalogue of every site map at archive scale: a synthetic catalogue of 10,000,000 entries
// (names, sizes, dates and descriptions shaped like a real archive's: about 100 entries a
// folder, two in five described) built in the embedded SQLite store and in a PostgreSQL server
// of Debian's started for the run, then three searches on each:
//
//   selective   "plot*.zip": about 3,000 hits in 10,000,000 (one entry in 3,333)
//   common      "*.zip" with a limit of 100 (a third of all names end in .zip)
//   word        the description word "plotting" (one entry in 3,333)
//
// The yardstick for names is plocate (Debian's), on the same names written as paths:
// plocate-build --plaintext, then plocate -i -b -c 'plot*.zip' (its whole process timed).
//
//   build/ci/bench/catalogue_bench [ENTRIES] [--no-sqlite] [--no-postgres] [--no-plocate]
//
// ENTRIES defaults to 10,000,000; a smaller count gives a quick run. Goals: under 120 bytes per
// entry with descriptions, a selective pattern under 20 ms, building at least 200,000 entries a
// second. A search's time is the best of five runs.

#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/postgres_catalogue.h"
#include "catalogue/sqlite_catalogue.h"
#include "tests/support/postgres_server.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr std::size_t kPerFolder = 100;
constexpr std::size_t kRare = 3333; // one entry in kRare is a plot*.zip, one is "plotting"

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Archive-like entries, the same for every store: words from a skewed vocabulary, versions,
// extensions, sizes spread over magnitudes, dates over thirty years.
class CArchiveGenerator {
public:
    explicit CArchiveGenerator(std::size_t entries) : m_entries(entries), m_random(1996) {
        static const char* const kSyllables[] = {
            "ar", "be", "ci",  "do", "eu", "fa", "gi", "ho", "in", "ju", "ka", "le",
            "mo", "nu", "ox",  "pa", "qu", "ri", "su", "te", "ul", "vi", "wa", "xe",
            "yo", "za", "str", "gr", "ph", "th", "sh", "ch", "tr", "kl", "mp", "nd"};
        const std::size_t count = std::size(kSyllables);
        while (m_vocabulary.size() < 20000) {
            std::string word;
            const int parts = 1 + static_cast<int>(m_random() % 3);
            for (int p = 0; p < parts; ++p)
                word += kSyllables[m_random() % count];
            if (word.find("plot") == std::string::npos)
                m_vocabulary.push_back(word);
        }
    }

    // The next folder's rows; false once every entry was made.
    bool Next(CatalogueFolder& folder) {
        if (m_made >= m_entries)
            return false;
        folder.path = "/pub/" + Word() + "/" + std::to_string(m_folders++) + "/";
        folder.rows.clear();
        for (std::size_t i = 0; i < kPerFolder && m_made < m_entries; ++i, ++m_made)
            folder.rows.push_back(Row());
        folder.fingerprint = m_folders;
        return true;
    }
    std::size_t Made() const { return m_made; }

private:
    const std::string& Word() {
        const double u = std::uniform_real_distribution<double>(0, 1)(m_random);
        return m_vocabulary[static_cast<std::size_t>(u * u * u * (m_vocabulary.size() - 1))];
    }

    CatalogueRow Row() {
        static const char* const kExtensions[] = {".zip", ".zip", ".zip", ".tar.gz", ".txt",
                                                  ".lzh", ".exe", ".c",   ".readme", ".tgz"};
        CatalogueRow row;
        const bool rareName = m_made % kRare == 17;
        row.name = rareName ? "plot" + Word() : Word();
        if (m_random() % 2)
            row.name +=
                "-" + std::to_string(m_random() % 10) + "." + std::to_string(m_random() % 20);
        row.name += rareName ? ".zip" : kExtensions[m_random() % std::size(kExtensions)];
        row.kind = 'f';
        row.size = static_cast<std::int64_t>(std::pow(10.0, 2 + (m_random() % 600) / 100.0));
        row.date = static_cast<CTime>(631152000 + m_random() % 946684800);
        if (m_made % kRare == 1000 || m_random() % 5 < 2) {
            const int words = 3 + static_cast<int>(m_random() % 8);
            for (int w = 0; w < words; ++w)
                row.description += (w ? " " : "") + Word();
            if (m_made % kRare == 1000)
                row.description += " plotting tool";
        }
        return row;
    }

    std::size_t m_entries;
    std::size_t m_made = 0;
    std::size_t m_folders = 0;
    std::mt19937_64 m_random;
    std::vector<std::string> m_vocabulary;
};

struct Search {
    const char* name;
    CatalogueQuery query;
};

std::vector<Search> Searches() {
    CatalogueQuery selective, common, word;
    selective.named = "plot*.zip";
    common.named = "*.zip";
    common.limit = 100;
    word.words = "plotting";
    return {{"selective plot*.zip", selective},
            {"common *.zip --limit 100", common},
            {"word plotting", word}};
}

// Builds the catalogue from the generator; the seconds it took, or a negative on failure.
double Build(CCatalogue& catalogue, std::size_t entries, const std::string& paths = {}) {
    CArchiveGenerator generator(entries);
    std::ofstream out;
    if (!paths.empty())
        out.open(paths, std::ios::binary);
    const CatalogueServer server{"ftp.example.org", 21};
    const auto start = std::chrono::steady_clock::now();
    std::vector<CatalogueFolder> batch;
    CatalogueFolder folder;
    double writing = 0; // the plocate input, which is not the catalogue's time
    while (generator.Next(folder)) {
        if (out.is_open()) {
            const auto t = std::chrono::steady_clock::now();
            for (const CatalogueRow& row : folder.rows)
                out << "/ftp.example.org" << folder.path << row.name << '\n';
            writing += SecondsSince(t);
        }
        batch.push_back(folder);
        if (batch.size() == 2000) {
            if (!catalogue.WriteFolders(server, "", batch))
                return -1;
            batch.clear();
        }
    }
    if (!batch.empty() && !catalogue.WriteFolders(server, "", batch))
        return -1;
    return SecondsSince(start) - writing;
}

void RunSearches(CCatalogue& catalogue) {
    for (const Search& search : Searches()) {
        double best = 1e9;
        std::size_t hits = 0;
        for (int run = 0; run < 5; ++run) {
            std::vector<CatalogueHit> found;
            const auto start = std::chrono::steady_clock::now();
            if (!catalogue.Find(search.query, found)) {
                std::printf("  %-26s failed: %s\n", search.name, catalogue.Error().c_str());
                break;
            }
            best = std::min(best, SecondsSince(start));
            hits = found.size();
        }
        std::printf("  %-26s %9.2f ms  %8zu hits\n", search.name, best * 1000, hits);
    }
}

void Report(const char* store, std::size_t entries, double seconds, double bytes) {
    std::printf("%s: %zu entries built in %.1f s (%.2f us an entry, %.0f entries/s), %.1f bytes "
                "an entry\n",
                store, entries, seconds, seconds * 1e6 / entries, entries / seconds,
                bytes / entries);
}

void Sqlite(std::size_t entries, const CTempDir& folder, bool plocate) {
    const std::string file = folder.File("catalogue.sqlite");
    std::string error;
    double seconds = 0;
    {
        std::unique_ptr<CSqliteCatalogue> catalogue = CSqliteCatalogue::Open(file, error);
        if (!catalogue) {
            std::printf("SQLite: %s\n", error.c_str());
            return;
        }
        seconds = Build(*catalogue, entries, plocate ? folder.File("names.txt") : "");
        if (seconds < 0) {
            std::printf("SQLite: %s\n", catalogue->Error().c_str());
            return;
        }
    } // closing checkpoints the log into the file
    Report("SQLite", entries, seconds, static_cast<double>(std::filesystem::file_size(file)));
    std::unique_ptr<CSqliteCatalogue> catalogue = CSqliteCatalogue::Open(file, error);
    RunSearches(*catalogue);
}

void Postgres(std::size_t entries) {
    // Tuned as a server holding a shared catalogue would be: its tables in memory.
    CPostgresServer server("-c shared_buffers=2GB -c effective_cache_size=4GB");
    if (!server.Running()) {
        std::printf("PostgreSQL: not run: %s\n", server.Why().c_str());
        return;
    }
    std::string error;
    std::unique_ptr<CPostgresCatalogue> catalogue =
        CPostgresCatalogue::Open(server.Connection(), {}, error);
    if (!catalogue) {
        std::printf("PostgreSQL: %s\n", error.c_str());
        return;
    }
    const double seconds = Build(*catalogue, entries);
    if (seconds < 0) {
        std::printf("PostgreSQL: %s\n", catalogue->Error().c_str());
        return;
    }
    double bytes = 0;
    if (PGconn* connection = PQconnectdb(server.Connection().c_str())) {
        PGresult* result = PQexec(connection, "VACUUM ANALYZE");
        PQclear(result);
        result = PQexec(connection, "SELECT pg_total_relation_size('catalogue_entries') + "
                                    "pg_total_relation_size('catalogue_folders') + "
                                    "pg_total_relation_size('catalogue_servers')");
        if (PQresultStatus(result) == PGRES_TUPLES_OK)
            bytes = std::atof(PQgetvalue(result, 0, 0));
        PQclear(result);
        PQfinish(connection);
    }
    Report("PostgreSQL", entries, seconds, bytes);
    RunSearches(*catalogue);
}

void Plocate(const CTempDir& folder) {
    const std::string names = folder.File("names.txt"), db = folder.File("names.plocate");
    if (std::system("command -v plocate-build >/dev/null 2>&1 || "
                    "test -x /usr/sbin/plocate-build") != 0) {
        std::printf("plocate: not installed (Debian's plocate)\n");
        return;
    }
    const std::string build =
        "PATH=$PATH:/usr/sbin plocate-build --plaintext -l no '" + names + "' '" + db + "'";
    std::fflush(stdout);
    auto start = std::chrono::steady_clock::now();
    if (std::system(build.c_str()) != 0) {
        std::printf("plocate: plocate-build failed\n");
        return;
    }
    const double seconds = SecondsSince(start);
    std::printf("plocate: index built in %.1f s, %.1f bytes an entry (names only)\n", seconds,
                static_cast<double>(std::filesystem::file_size(db)) /
                    std::max<std::size_t>(
                        1, std::count(std::istreambuf_iterator<char>(std::ifstream(names).rdbuf()),
                                      std::istreambuf_iterator<char>(), '\n')));
    const struct {
        const char* name;
        std::string arguments;
    } searches[] = {
        {"selective plot*.zip", "-c 'plot*.zip'"},
        {"common *.zip --limit 100", "-l 100 '*.zip' >/dev/null"},
    };
    for (const auto& search : searches) {
        double best = 1e9;
        for (int run = 0; run < 5; ++run) {
            start = std::chrono::steady_clock::now();
            std::fflush(stdout);
            const std::string command = "plocate -d '" + db + "' -i -b " + search.arguments +
                                        (run == 0 ? " | sed 's/^/    hits: /'" : " >/dev/null");
            if (std::system(command.c_str()) != 0)
                break;
            if (run > 0)
                best = std::min(best, SecondsSince(start));
        }
        std::printf("  %-26s %9.2f ms  (whole process)\n", search.name, best * 1000);
    }
}

} // namespace

int main(int argc, char** argv) {
    std::size_t entries = 10'000'000;
    bool postgres = true, plocate = true, sqlite = true;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--no-postgres")
            postgres = false;
        else if (argument == "--no-plocate")
            plocate = false;
        else if (argument == "--no-sqlite")
            sqlite = false;
        else if (argument.find_first_not_of("0123456789") == std::string::npos &&
                 !argument.empty() && argument.size() < 12)
            entries = std::stoull(argument);
        else {
            std::fprintf(
                stderr,
                "usage: catalogue_bench [ENTRIES] [--no-sqlite] [--no-postgres] [--no-plocate]\n");
            return 2;
        }
    }
    if (entries == 0)
        entries = 1;
    const CTempDir folder;
    plocate = plocate && sqlite; // its names are written while SQLite's catalogue is built
    if (sqlite)
        Sqlite(entries, folder, plocate);
    if (const char* keep = std::getenv("OSTRELLO_BENCH_KEEP"); keep && sqlite)
        std::filesystem::copy_file(folder.File("catalogue.sqlite"), keep,
                                   std::filesystem::copy_options::overwrite_existing);
    if (plocate)
        Plocate(folder);
    if (postgres)
        Postgres(entries);
    return 0;
}
