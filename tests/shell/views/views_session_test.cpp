// Both views over a real document and comms thread, connected to pyftpdlib on 127.0.0.1.

#include <QSplitter>
#include <QTest>

#include "common/command_ids.h"
#include "engine/comm_message.h"
#include "shell/views/file_list_model.h"
#include "shell/views/navlo_view.h"
#include "shell/views/navlov2.h"
#include "tests/shell/views/views_tests.h"
#include "tests/support/document_session.h"
#include "tests/support/ftp_test_servers.h"

namespace {

// Reads column 0 in the model's current row order, so the comparisons below check the sorting too.
QStringList Names(CFileListModel& model) {
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.data(model.index(row, 0), Qt::DisplayRole).toString();
    return names;
}

// A null item gives an empty list, so a lookup that failed shows as a failed comparison and not as
// a crash.
QStringList Children(QTreeWidgetItem* item) {
    QStringList texts;
    for (int i = 0; item && i < item->childCount(); ++i)
        texts << item->child(i)->text(0);
    return texts;
}

} // namespace

class CViewsSessionTest : public QObject {
    Q_OBJECT

private slots:
    void ConnectingFillsTheTreeAndTheList() {
        // Unavailable returns the reason why the server cannot run, or an empty text when it can;
        // the test is then skipped with that reason.
        if (const std::string why = CPyftpdlibServer::Unavailable(); !why.empty())
            QSKIP(why.c_str());
        CPyftpdlibServer server;
        server.PutFile("/pub/readme.txt", "Read me first\n");
        server.PutFile("/pub/release.tar.gz", std::string(5000, 'x'));
        server.PutFile("/pub/docs/guide.txt", "A guide\n");
        server.PutFolder("/pub/upload/incoming");
        CDocumentSession session;
        QSplitter window;
        // The splitter owns both views. It is declared after the session, so it is destroyed first
        // and the views go before their document.
        auto* tree = new CnavloView(*session.doc, {}, &window);
        auto* list = new Cnavlov2(*session.doc, {}, &window);
        session.doc->ShowSiteMapIn(&tree->TreeControl());

        // The main window hands every hint to both views as it comes; here that happens
        // between the replies the test hands to the document.
        std::size_t delivered = 0;
        // delivered lives outside the lambda, so each hint is handed on once however often this
        // runs. The loop counts by index and copies each hint, because a view's update may add
        // hints and move the vector's storage.
        auto deliver = [&] {
            for (; delivered < session.host.hints.size(); ++delivered) {
                const auto [hint, object] = session.host.hints[delivered];
                tree->OnUpdate(hint, object);
                list->OnUpdate(hint, object);
            }
            if (session.host.selectedItem != 0 && tree->SelectedItem() != session.host.selectedItem)
                tree->SelectItem(std::exchange(session.host.selectedItem, 0));
        };
        // A folder counts as listed when it has a date, the connection is idle and no refresh is
        // open. Early calls may come before there is a map, hence the null checks.
        auto listed = [&](const char* path) {
            CFTP_Server* map = session.doc->GetServer();
            CFTP_FolderBase* folder = map ? map->FindFolderByPath(path) : nullptr;
            return folder && folder->GetDate() != kUnknownTime && session.doc->IsCommsIdle() &&
                   session.doc->GetRefreshFolder() == nullptr;
        };

        // The port and the answer to the new server question are set up before OnNewDocument,
        // which starts the connection and needs both.
        session.UseServerPort(server.Port());
        session.host.newServerAnswers.push_back(
            {"127.0.0.1", server.User(),
             server.Password().empty() ? "me@example.org" : server.Password(), "/pub"});
        QVERIFY(session.doc->OnNewDocument());
        // The condition hands out hints each time it is tried, so the views follow the document
        // while replies are still coming in.
        QVERIFY2(session.PumpUntil([&] {
            deliver();
            return listed("/pub/");
        }),
                 session.host.MessageTexts().c_str());
        // Hints may still arrive until the session is idle, so they are handed on once more before
        // the views are checked.
        QVERIFY(session.PumpUntilIdle());
        deliver();

        CFTP_FolderBase* pub = session.doc->GetServer()->FindFolderByPath("/pub/");
        QCOMPARE(session.doc->GetCurrentFolder(), pub);
        QCOMPARE(tree->topLevelItemCount(), 1);
        QCOMPARE(tree->topLevelItem(0)->text(0), QString("127.0.0.1"));
        QTreeWidgetItem* pubItem = tree->TreeControl().ItemOf(pub->GetTreeItem());
        QCOMPARE(Children(pubItem), QStringList({"docs", "upload"}));
        QCOMPARE(tree->SelectedItem(), pub->GetTreeItem());
        QVERIFY(pubItem->isExpanded());
        // Retried for a while, as the rows may appear only after a turn of the event loop. The
        // folders docs and upload must not be among them.
        QTRY_COMPARE(Names(list->Model()), QStringList({"readme.txt", "release.tar.gz"}));
        // Row 1 is release.tar.gz, whose 5000 bytes show as 5KB.
        QCOMPARE(list->Model()
                     .data(list->Model().index(1, CFileListModel::kSize), Qt::DisplayRole)
                     .toString(),
                 QString("5KB"));

        // Marks: a tag, and a local copy from a real retrieve (hint 8 when it is done).
        list->Model().SetTagged({0}, true);
        // Selects row 1 while row 0 is the tagged one. The retrieve must work on the selection, so
        // afterwards each row carries its own mark and not the other's.
        list->DetailsView()->selectionModel()->select(
            list->Model().index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QVERIFY(list->HandleCommand(Cmd::kRetrieve));
        QVERIFY(session.PumpUntil([&] {
            deliver();
            return list->Model().MarksAt(1) != 0;
        }));
        QCOMPARE(list->Model().MarksAt(1), int(CFileListModel::kLocalCopy));
        QCOMPARE(list->Model().MarksAt(0), int(CFileListModel::kTagged));
        QVERIFY(session.PumpUntilIdle());
        deliver();

        window.resize(900, 320);
        window.setSizes({240, 660});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.grab().save(SCREENSHOT_DIR "/views.png"));

        // A click on a folder never listed lists it and shows its files.
        QTreeWidgetItem* docs = pubItem->child(0);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          tree->visualItemRect(docs).center());
        QVERIFY(session.PumpUntil([&] {
            QCoreApplication::processEvents(); // the click reaches the document
            deliver();
            return listed("/pub/docs/");
        }));
        deliver();
        QCOMPARE(session.doc->GetCurrentFolder(), pub->FindFolder("docs"));
        QTRY_COMPARE(Names(list->Model()), QStringList({"guide.txt"}));
        // Covers the whole session: neither the connecting, the retrieve nor the click may have
        // brought up a message.
        QVERIFY(session.host.messages.empty());
    }
};

int RunViewsSessionTests(int argc, char** argv) {
    CViewsSessionTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "views_session_test.moc"
