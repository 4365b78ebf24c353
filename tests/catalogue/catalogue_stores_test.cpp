/*
 * Runs one set of tests against two catalogue stores, SQLite and PostgreSQL, so both have to give
 * the same answers in the same order. SetUp opens the store named by the test parameter and saves
 * two site maps in it. The tests then search, save again, rename or remove, and compare the hits
 * as flat strings of address, port, path and name. Each test has its own fixture and database, so
 * what one changes is not seen by the next. The PostgreSQL half is skipped when its server does
 * not run.
 */
#include <gtest/gtest.h>

#include <libpq-fe.h>

#include <memory>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/postgres_catalogue.h"
#include "catalogue/sqlite_catalogue.h"
#include "sitemap/ftp_server.h"
#include "tests/support/postgres_server.h"
#include "tests/support/temp_dir.h"

namespace {

using Found = std::vector<std::string>;

// The PostgreSQL server of the whole suite, started on first need; each test gets a database
// of its own.
CPostgresServer& Postgres() {
    // Built on the first call, so a run of the SQLite tests alone starts no server.
    static CPostgresServer server;
    return server;
}

std::string FreshDatabase() {
    static int count = 0;
    const std::string name = "catalogue" + std::to_string(++count);
    // A database can't be made from within itself, so the command goes through a connection to the
    // server's existing one.
    PGconn* admin = PQconnectdb(Postgres().Connection().c_str());
    PGresult* made = PQexec(admin, ("CREATE DATABASE " + name).c_str());
    // The status has to be read before PQclear, which frees the result.
    const bool ok = PQresultStatus(made) == PGRES_COMMAND_OK;
    PQclear(made);
    PQfinish(admin);
    EXPECT_TRUE(ok);
    std::string connection = Postgres().Connection();
    // 15 is the length of "dbname=postgres". For the first database the part becomes
    // "dbname=catalogue1" and the rest of the connection string stays. Without that part in the
    // string, replace would throw.
    return connection.replace(connection.find("dbname=postgres"), 15, "dbname=" + name);
}

// Two servers' site maps: names for the wildcard rules (those of Find), descriptions for the
// words, a second server for the server filter.
struct SiteMaps {
    SiteMaps() {
        archive.Settings().address = "ftp.example.org";
        CFTP_FolderBase* pub = archive.AddFolder("pub", 0);
        for (const char* name :
             {"zipped.txt", "README.TXT", "archive.zip", "old-readme.doc", "rreadme.txt",
              "archive.old.zip", "a.c", "ab.c", "100%_plot.txt", "1000_files.txt", "PLOTXY.ZIP"})
            pub->AddFile(name);
        pub->AddFile("plotter.zip")->SetDescription("A plotting tool for graphs");
        CFTP_FileBase* second = pub->AddFile("plot-2.zip");
        second->SetDescription("Plotting TOOL, version 2");
        // More than 32 bits hold (4,294,967,295), so a store that narrows the size fails the row
        // test.
        second->SetSize(5'000'000'000);
        second->SetDate(1'600'000'000);
        // The pointer is kept because a later test changes this folder between two saves.
        graphics = pub->AddFolder("graphics", 0);
        graphics->AddFile("gnuplot.tar.gz")->SetDescription("plotting tool (see plot.zip)");
        // The literal is split since a hex escape takes every hex digit that follows: the "e"
        // after \xa9 would become part of it.
        graphics->AddFile("caf\xc3\xa9.txt")
            ->SetDescription("Cr\xc3\xa8me br\xc3\xbbl\xc3\xa9"
                             "e recipes");
        mirror.Settings().address = "mirror.example.net";
        mirror.Settings().port = 2121;
        // The same file name as in /pub, so these two hits differ by server and path alone.
        mirror.AddFolder("mirror", 0)->AddFile("plotter.zip")->SetDescription("plotting tool");
    }
    CFTP_Server archive, mirror;
    CFTP_FolderBase* graphics;
};

// Nothing is put between path and name, so the path has to end in a slash: "/pub/" and "a.c" give
// "ftp.example.org:21/pub/a.c".
std::string Where(const CatalogueHit& hit) {
    return hit.server.address + ":" + std::to_string(hit.server.port) + hit.path + hit.row.name;
}

class CatalogueStore : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        std::string error;
        if (GetParam() == "sqlite") {
            catalogue = CSqliteCatalogue::Open(folder.File("catalogue.sqlite"), error);
        } else {
            // The skip returns from SetUp and keeps the test body from running, so no test meets
            // the null catalogue.
            if (!Postgres().Running())
                GTEST_SKIP() << "no PostgreSQL server: " << Postgres().Why();
            catalogue = CPostgresCatalogue::Open(FreshDatabase(), {}, error);
        }
        // A fatal failure here also keeps the body from running; the tests use the pointer
        // unchecked.
        ASSERT_TRUE(catalogue) << error;
        ASSERT_TRUE(catalogue->SaveSiteMap(maps.archive, "/maps/ftp.example.org.svr"))
            << catalogue->Error();
        ASSERT_TRUE(catalogue->SaveSiteMap(maps.mirror, "")) << catalogue->Error();
    }

    Found Find(const CatalogueQuery& query) {
        std::vector<CatalogueHit> hits;
        // EXPECT and not ASSERT, which can't be used in a function that returns a value.
        EXPECT_TRUE(catalogue->Find(query, hits)) << catalogue->Error();
        Found found;
        for (const CatalogueHit& hit : hits)
            found.push_back(Where(hit));
        return found;
    }

    // Members are destroyed in reverse order: the catalogue goes before the folder that holds its
    // SQLite file.
    CTempDir folder;
    SiteMaps maps;
    std::unique_ptr<CCatalogue> catalogue;
};

// These prefixes have to stay above kSearches, which is built from them at start-up, in the order
// of the file. Port 21 is what a server has when its map sets none.
const std::string kPub = "ftp.example.org:21/pub/";
const std::string kGraphics = "ftp.example.org:21/pub/graphics/";
const std::string kMirror = "mirror.example.net:2121/mirror/";

// A limit of 0 means no limit, and an empty text leaves that condition out.
CatalogueQuery Q(std::string named, std::string words = {}, std::string server = {},
                 std::size_t limit = 0) {
    CatalogueQuery query;
    query.named = std::move(named);
    query.words = std::move(words);
    query.server = std::move(server);
    query.limit = limit;
    return query;
}

struct SearchCase {
    const char* name;
    CatalogueQuery query;
    // The order counts, as vectors are compared: the archive before the mirror, /pub/ before
    // /pub/graphics/, and names by byte value, so "PLOTXY.ZIP" comes before "plot-2.zip". In
    // WordsAreWhole, "plot" finds only gnuplot.tar.gz: its description has "plot.zip", which
    // splits at the dot, while "plotting" is another word.
    Found expected;
};

// Every store gives these answers: they are Find's on the names, whole words on descriptions.
const SearchCase kSearches[] = {
    {"Wildcards",
     Q("plot*.zip"),
     {kPub + "PLOTXY.ZIP", kPub + "plot-2.zip", kPub + "plotter.zip", kMirror + "plotter.zip"}},
    {"PlainTextContains",
     Q("readme"),
     {kPub + "README.TXT", kPub + "old-readme.doc", kPub + "rreadme.txt"}},
    {"StarRetriesPastDots",
     Q("*.ZIP"),
     {kPub + "PLOTXY.ZIP", kPub + "archive.old.zip", kPub + "archive.zip", kPub + "plot-2.zip",
      kPub + "plotter.zip", kMirror + "plotter.zip"}},
    {"QuestionIsOneCharacter", Q("?.c"), {kPub + "a.c"}},
    {"ShortTextScansEveryName", Q("gr"), {kPub + "graphics"}},
    {"PercentAndUnderscoreAreLiterals", Q("100%_*"), {kPub + "100%_plot.txt"}},
    {"NonAsciiName", Q("caf\xc3\xa9"), {kGraphics + "caf\xc3\xa9.txt"}},
    {"NameAndWords",
     Q("plot*.zip", "TOOL plotting"),
     {kPub + "plot-2.zip", kPub + "plotter.zip", kMirror + "plotter.zip"}},
    {"WordsAlone",
     Q("", "plotting"),
     {kPub + "plot-2.zip", kPub + "plotter.zip", kGraphics + "gnuplot.tar.gz",
      kMirror + "plotter.zip"}},
    {"WordsAreWhole", Q("", "plot"), {kGraphics + "gnuplot.tar.gz"}},
    {"NonAsciiWord",
     Q("", "BR\xc3\xbbL\xc3\xa9"
           "E"),
     {kGraphics + "caf\xc3\xa9.txt"}},
    {"ServerFilter", Q("plot*.zip", "tool", "mirror"), {kMirror + "plotter.zip"}},
    {"ServerFilterWithPort", Q("*.zip", "", "example.net:2121"), {kMirror + "plotter.zip"}},
    {"ServerFilterMatchesNone", Q("*.zip", "", "nowhere"), {}},
    {"NothingMatches", Q("*.rar"), {}},
};

TEST_P(CatalogueStore, Searches) {
    for (const SearchCase& search : kSearches)
        EXPECT_EQ(Find(search.query), search.expected) << search.name;
}

TEST_P(CatalogueStore, HitsCarryTheRowAndItsServerFile) {
    std::vector<CatalogueHit> hits;
    ASSERT_TRUE(catalogue->Find(Q("plot-2.zip"), hits));
    // Without wildcards the name is matched as contained text, but just one name contains it. The
    // check is fatal because hits[0] is read next.
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].serverFile, "/maps/ftp.example.org.svr");
    EXPECT_EQ(hits[0].row.size, 5'000'000'000);
    EXPECT_EQ(hits[0].row.date, 1'600'000'000);
    EXPECT_EQ(hits[0].row.kind, 'f');
    EXPECT_EQ(hits[0].row.description, "Plotting TOOL, version 2");
}

TEST_P(CatalogueStore, LimitStopsEarly) {
    std::vector<CatalogueHit> hits;
    ASSERT_TRUE(catalogue->Find(Q("*", "", "", 3), hits));
    EXPECT_EQ(hits.size(), 3u);
    // The same vector is used again: a size of 2 and not 5 shows that Find replaces its contents.
    // Unlimited, this query has three hits.
    ASSERT_TRUE(catalogue->Find(Q("plot*.zip", "tool", "", 2), hits));
    EXPECT_EQ(hits.size(), 2u);
}

TEST_P(CatalogueStore, SavingAgainWritesOnlyTheFoldersThatChanged) {
    CatalogueSaveCounts counts;
    // Nothing has changed since SetUp saved this map, so the save has nothing to write.
    ASSERT_TRUE(catalogue->SaveSiteMap(maps.archive, {}, &counts));
    EXPECT_EQ(counts.foldersWritten, 0u);
    EXPECT_EQ(counts.rowsWritten, 0u);

    // One new file and one new description, both in graphics. The folder is written whole, with
    // the unchanged third file.
    maps.graphics->AddFile("newplot.zip")->SetDescription("plotting");
    maps.graphics->FindFile("gnuplot.tar.gz")->SetDescription("gone");
    ASSERT_TRUE(catalogue->SaveSiteMap(maps.archive, {}, &counts)) << catalogue->Error();
    EXPECT_EQ(counts.foldersWritten, 1u);
    EXPECT_EQ(counts.rowsWritten, 3u); // graphics' three files, nothing of /pub or /
    // gnuplot.tar.gz has left the word search with its old description, but its name is still
    // found below.
    EXPECT_EQ(Find(Q("", "plotting")), (Found{kPub + "plot-2.zip", kPub + "plotter.zip",
                                              kGraphics + "newplot.zip", kMirror + "plotter.zip"}));
    EXPECT_EQ(Find(Q("gnuplot")), Found{kGraphics + "gnuplot.tar.gz"});

    // A folder the map no longer has goes with its rows.
    maps.archive.FindFolder("pub")->RemoveFolder("graphics");
    ASSERT_TRUE(catalogue->SaveSiteMap(maps.archive, {}, &counts));
    EXPECT_EQ(counts.foldersDropped, 1u);
    EXPECT_EQ(counts.foldersWritten, 1u); // /pub lost its row of graphics
    EXPECT_EQ(Find(Q("gnuplot")), Found{});
    // The folder itself was a row of /pub, found by name until now.
    EXPECT_EQ(Find(Q("graphics")), Found{});
}

TEST_P(CatalogueStore, RemovingAndRenamingServers) {
    bool found = false;
    // Taken by the other server: refused, nothing moved.
    EXPECT_FALSE(
        catalogue->RenameServer({"mirror.example.net", 2121}, {"ftp.example.org", 21}, found));
    EXPECT_EQ(catalogue->Error(), "ftp.example.org:21 is already in the catalogue");
    // The filter "example.net" matches part of the address, so the plotter.zip of ftp.example.org
    // stays out.
    EXPECT_EQ(Find(Q("plotter.zip", "", "example.net")), Found{kMirror + "plotter.zip"});
    ASSERT_TRUE(
        catalogue->RenameServer({"mirror.example.net", 2121}, {"new.example.net", 21}, found))
        << catalogue->Error();
    // The return value tells that the store worked, found whether the server was there. Removing
    // the same server twice below shows the difference: both calls succeed, the second with found
    // false.
    EXPECT_TRUE(found);
    EXPECT_EQ(Find(Q("plotter.zip", "", "example.net")),
              Found{"new.example.net:21/mirror/plotter.zip"});

    ASSERT_TRUE(catalogue->RemoveServer({"ftp.example.org", 21}, found));
    EXPECT_TRUE(found);
    ASSERT_TRUE(catalogue->RemoveServer({"ftp.example.org", 21}, found));
    EXPECT_FALSE(found);
    EXPECT_EQ(Find(Q("*.zip")), Found{"new.example.net:21/mirror/plotter.zip"});
    std::vector<CatalogueServer> servers;
    ASSERT_TRUE(catalogue->Servers(servers));
    EXPECT_EQ(servers, (std::vector<CatalogueServer>{{"new.example.net", 21}}));
}

// The two texts are both the parameter that SetUp compares and the end of the test's name, where
// just letters, digits and underscores may stand.
INSTANTIATE_TEST_SUITE_P(Stores, CatalogueStore, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

} // namespace
