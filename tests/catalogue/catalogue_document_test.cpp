/*
 * Drives one document session against a local FTP server and checks what its saves put into an
 * SQLite catalogue. A save callback ties the two together: it writes the server to the catalogue
 * and keeps the counts, so the test can compare the first save with the second. The catalogue is
 * then searched, and a hit is followed back through its saved server file to the file in the
 * reopened document.
 */
#include <gtest/gtest.h>

#include <memory>

#include "catalogue/catalogue_rows.h"
#include "catalogue/sqlite_catalogue.h"
#include "tests/support/document_session.h"
#include "tests/support/ftp_test_servers.h"

// The document's saves reach the catalogue: a whole session against a real FTP server, whose
// second save writes only the folder that was listed again.

namespace {

TEST(CatalogueDocument, EachSaveWritesWhatChangedSinceTheLast) {
    if (const std::string why = CPyftpdlibServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    CTempDir folder;
    std::string error;
    std::unique_ptr<CSqliteCatalogue> catalogue =
        CSqliteCatalogue::Open(folder.File("catalogue.sqlite"), error);
    ASSERT_TRUE(catalogue) << error;
    std::vector<CatalogueSaveCounts> saves;
    // The callback holds references to catalogue and saves, so both are declared before the
    // session and outlive it.
    CDocumentSession session(nullptr, [&](const CFTP_Server& server, const std::string& path) {
        CatalogueSaveCounts counts;
        EXPECT_TRUE(catalogue->SaveSiteMap(server, path, &counts)) << catalogue->Error();
        saves.push_back(counts);
    });

    CPyftpdlibServer server;
    server.PutFile("/pub/a/plotter.zip", "plot");
    server.PutFile("/pub/b/other.txt", "other");
    session.UseServerPort(server.Port());
    // Queued before OnNewDocument, which has to find the answer waiting; the port comes separately
    // from UseServerPort.
    session.host.newServerAnswers.push_back(
        {"127.0.0.1", server.User(), server.Password(), "/pub"});
    ASSERT_TRUE(session.doc->OnNewDocument());
    ASSERT_TRUE(session.PumpUntilIdle());
    CnavloDoc& doc = *session.doc;
    ASSERT_NE(doc.GetServer(), nullptr) << session.host.MessageTexts();
    // Both folders are listed before the first save, so /pub/b/ is already in the catalogue and
    // unchanged when the second save comes.
    for (const char* path : {"/pub/a/", "/pub/b/"}) {
        CFTP_FolderBase* listed = doc.GetServer()->FindFolderByPath(path);
        ASSERT_NE(listed, nullptr) << path;
        doc.RefreshFolder(listed, listed->GetTreeItem());
        ASSERT_TRUE(session.PumpUntilIdle());
    }
    const std::string file = session.Scratch("local.svr");
    ASSERT_TRUE(doc.SaveTo(file));

    server.PutFile("/pub/a/plotter2.zip", "plot again");
    CFTP_FolderBase* a = doc.GetServer()->FindFolderByPath("/pub/a/");
    doc.RefreshFolder(a, a->GetTreeItem());
    ASSERT_TRUE(session.PumpUntilIdle());
    ASSERT_TRUE(doc.SaveTo(file));
    EXPECT_TRUE(session.host.messages.empty()) << session.host.MessageTexts();

    // Stops here on a wrong count, since the lines below index both entries.
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_EQ(saves[0].foldersWritten, CatalogueFolders(*doc.GetServer()).size()); // all
    EXPECT_EQ(saves[1].foldersWritten, 1u); // /pub/a/ alone, with its two files
    EXPECT_EQ(saves[1].rowsWritten, 2u);

    CatalogueQuery query;
    // Matches plotter.zip and plotter2.zip but not other.txt, hence two hits, with the newer file
    // expected second.
    query.named = "plot*.zip";
    std::vector<CatalogueHit> hits;
    ASSERT_TRUE(catalogue->Find(query, hits));
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[1].server, (CatalogueServer{"127.0.0.1", server.Port()}));
    EXPECT_EQ(hits[1].path, "/pub/a/");
    EXPECT_EQ(hits[1].row.name, "plotter2.zip");
    // The length of "plot again": 4 + 1 + 5 bytes.
    EXPECT_EQ(hits[1].row.size, 10);
    EXPECT_EQ(hits[1].serverFile, file);

    // Opening the hit's server file shows the file, as Find Next would.
    ASSERT_TRUE(doc.OnOpenDocument(hits[1].serverFile));
    // Drops hints left by opening the document, so that back() can only come from ShowFileAt.
    session.host.hints.clear();
    EXPECT_TRUE(doc.ShowFileAt(hits[1].path + hits[1].row.name));
    ASSERT_FALSE(session.host.hints.empty());
    EXPECT_EQ(session.host.hints.back().first, HINT_SHOW_FOUND);
    EXPECT_EQ(session.host.hints.back().second,
              doc.GetServer()->FindFileByPath("/pub/a/plotter2.zip"));
    EXPECT_EQ(doc.GetCurrentFolder(), doc.GetServer()->FindFolderByPath("/pub/a/"));
    EXPECT_FALSE(doc.ShowFileAt("/pub/a/nothing.zip"));
}

} // namespace
