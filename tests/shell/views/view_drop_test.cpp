// The folder tree and the file list as drop targets: what a drag from outside carries, and what
// dropping it does to the document (recorded as macro steps: nothing goes to a server); and when
// the file list has nothing to drag out.

#include <QDragEnterEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <fstream>

#include "common/command_ids.h"
#include "shell/shared/file_group_source.h"
#include "shell/views/drop_contents.h"
#include "shell/views/file_list_drag.h"
#include "shell/views/navlo_view.h"
#include "shell/views/navlov2.h"
#include "shell/views/view_drop_target.h"
#include "tests/shell/views/view_fixture.h"
#include "tests/shell/views/views_tests.h"
#include "tests/support/temp_dir.h"

namespace {

// The stream is a temporary, so the file is flushed and closed before the path is returned. Binary
// mode writes the text byte for byte, line ends included.
std::string WriteFile(const CTempDir& dir, const std::string& name, const std::string& text) {
    const std::string path = dir.File(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

QUrl FileUrl(const std::string& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path));
}

// The caller owns the result; the tests here put it in a smart pointer at once. Qt's drag events
// only point to the data, so it has to outlive each event sent with it.
QMimeData* UrlsData(const QList<QUrl>& urls) {
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

// The code units in the machine's byte order, with no byte order mark and no terminating null:
// "ab" gives 4 bytes. QByteArray copies them, so the text may go away afterwards.
QByteArray Utf16(const QString& text) {
    return QByteArray(reinterpret_cast<const char*>(text.utf16()),
                      static_cast<qsizetype>(text.size() * sizeof(char16_t)));
}

// Sends enter, move and drop at `at` over `target`, as a drag from another program does; true
// when the drop was taken.
bool DropOn(QWidget* target, const QMimeData& data, const QPoint& at,
            bool* enterAccepted = nullptr) {
    // Qt hands move and drop on to the widget that accepted the enter, so the enter has to come
    // first. Drag events start out ignored: one that no handler accepts counts as refused.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &enter);
    // Read before the move and the drop are sent, so a caller can tell a drag refused on entry
    // from one refused only when dropped.
    if (enterAccepted)
        *enterAccepted = enter.isAccepted();
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// Used both as a file's content and as text given straight to DesktopLinkUrl; either way the
// address expected from it is the URL line's value.
const char kLink[] = "[Desktop Entry]\nType=Link\nName=Archive\nURL=ftp://srv1/pub/a.tar\n";

// A server with /pub (current) and /pub/in, shown in both views; frame commands are kept.
struct CDropFixture {
    // Declared first, because pub and in are built from it and because members are destroyed in
    // reverse order: both views go before the document they were made on.
    CMemoryDocument document;
    CFTP_FolderBase* pub = document.AddFolder(document.Server(), "pub");
    CFTP_FolderBase* in = document.AddFolder(*pub, "in");
    QList<unsigned> commands;
    std::unique_ptr<CnavloView> tree;
    std::unique_ptr<Cnavlov2> list;

    CDropFixture() {
        document.recorder.recording = true; // sends become steps that show what was asked
        CViewCallbacks callbacks;
        // Both views share this callback, so commands holds what either of them asked for, in the
        // order of the calls.
        callbacks.frameCommand = [this](unsigned id) { commands << id; };
        tree = std::make_unique<CnavloView>(*document.doc, callbacks);
        list = std::make_unique<Cnavlov2>(*document.doc, callbacks);
        // Set only after pub and in were added, so no hint from adding them reaches the views. The
        // tree is told of the whole map by the explicit hint below instead.
        document.host.onUpdate = [this](int hint, CFTP_Node* object) {
            tree->OnUpdate(hint, object);
            list->OnUpdate(hint, object);
        };
        tree->OnUpdate(HINT_NEW_SITE_MAP, nullptr);
        // Runs with the hook in place, so both views hear of the change. It passes on pub's tree
        // item, as Expand does, and so comes after the tree has been given the map.
        document.MakeCurrent(*pub);
        // visualItemRect gives an empty rectangle for an item inside a closed parent, so without
        // this Center(in) would not point at the item.
        tree->TreeControl().Expand(pub->GetTreeItem());
        // The size matters to the tests: the point (290, 390) lies inside 300 by 400, yet to the
        // right of and below the few short items.
        tree->resize(300, 400);
        tree->show();
        list->resize(500, 400);
        list->show();
    }
    // Runs before the members are destroyed, so a hint sent while they go cannot call into a view
    // that no longer exists.
    ~CDropFixture() { document.host.onUpdate = nullptr; }

    // Asked for again at each drop, since a change of display mode may make another view the
    // current one. A scroll area gets its drops on the viewport.
    QWidget* ListTarget() { return list->CurrentView()->viewport(); }
    // In the viewport's coordinates, the ones DropOn needs when it sends to the tree's viewport.
    // The folder's parents must be expanded.
    QPoint Center(CFTP_FolderBase* folder) {
        return tree->visualItemRect(tree->TreeControl().ItemOf(folder->GetTreeItem())).center();
    }
    // Each send asked for: "Send As <- File Path".
    QStringList Sends() const {
        // Steps of other classes are passed over and the order of recording is kept. Dropping
        // /tmp/A.txt on pub would read "/pub/A.txt <- /tmp/A.txt".
        QStringList sends;
        for (const RecordedStep& step : document.recorder.steps)
            if (step.stepClass == "CMS_SendFile")
                sends << QString::fromStdString(CTestRecorder::Property(step, "Send As") + " <- " +
                                                CTestRecorder::Property(step, "File Path"));
        return sends;
    }
};

} // namespace

class CViewDropTest : public QObject {
    Q_OBJECT

private slots:
    // kind picks the branch that builds the data in ReadsWhatADragCarries; a new kind needs a
    // branch there, or the data stays null. files is the number of paths expected, and an empty
    // url means that no address is expected.
    void ReadsWhatADragCarries_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("files");
        QTest::addColumn<QString>("url");
        QTest::newRow("LocalFiles") << "files" << 2 << "";
        QTest::newRow("BrowserUriList") << "ftp-uri" << 0 << "ftp://srv1/pub/a.tar";
        QTest::newRow("MozUrlUtf16") << "moz16" << 0 << "ftp://srv1/pub/a.tar";
        QTest::newRow("MozUrlUtf8") << "moz8" << 0 << "ftp://srv1/pub/a.tar";
        QTest::newRow("HttpIsNoAddress") << "http" << 0 << "";
        QTest::newRow("DesktopLink") << "link" << 0 << "ftp://srv1/pub/a.tar";
        QTest::newRow("DesktopAppIsAFile") << "app" << 1 << "";
        QTest::newRow("HugeDesktopIsAFile") << "huge" << 1 << "";
        // Both results are filled here: the link file gives the address and is not counted among
        // the files, which leaves Alpha.TXT as the one file.
        QTest::newRow("FilesWinOverLink") << "files+link" << 1 << "ftp://srv1/pub/a.tar";
        QTest::newRow("OurRemoteFilesAreNoFiles") << "group" << 0 << "ftp://srv1/pub/a.tar";
    }
    void ReadsWhatADragCarries() {
        QFETCH(QString, kind);
        QFETCH(int, files);
        QFETCH(QString, url);
        CTempDir dir;
        const std::string a = WriteFile(dir, "Alpha.TXT", "a");
        const std::string b = WriteFile(dir, "Beta.txt", "b");
        const std::string link = WriteFile(dir, "archive.desktop", kLink);
        std::unique_ptr<QMimeData> data;
        if (kind == "files") {
            data.reset(UrlsData({FileUrl(a), FileUrl(b)}));
        } else if (kind == "ftp-uri") {
            data.reset(UrlsData({QUrl("ftp://srv1/pub/a.tar")}));
        } else if (kind == "moz16" || kind == "moz8") {
            // The format holds the address on its first line and a title on the second; only the
            // first may end up in url. The same text is tried in both encodings.
            data = std::make_unique<QMimeData>();
            const QString text = "ftp://srv1/pub/a.tar\na.tar";
            data->setData("text/x-moz-url", kind == "moz16" ? Utf16(text) : text.toUtf8());
        } else if (kind == "http") {
            data.reset(UrlsData({QUrl("http://srv1/pub/a.tar")}));
        } else if (kind == "link") {
            data.reset(UrlsData({FileUrl(link)}));
        } else if (kind == "app") {
            // The URL line alone would pass for an address; the type Application is what makes
            // this an ordinary file.
            data.reset(UrlsData({FileUrl(WriteFile(
                dir, "app.desktop", "[Desktop Entry]\nType=Application\nURL=ftp://srv1/x\n"))}));
        } else if (kind == "huge") {
            // The text begins as a valid link, 64 bytes long, and grows by 102,400 more. Only its
            // size sets it apart from the "link" case, and it has to come out as a file.
            data.reset(UrlsData(
                {FileUrl(WriteFile(dir, "huge.desktop", kLink + std::string(100 * 1024, '#')))}));
        } else if (kind == "files+link") {
            data.reset(UrlsData({FileUrl(link), FileUrl(a)}));
        } else if (kind == "group") {
            // The file count is set before entry 0 is filled. The entry names a file on a server,
            // so it is expected as an address and not as a local path.
            auto group = std::make_unique<CFileGroupSource>();
            group->SetFileCount(1);
            group->AddFile(0, "ftp://srv1/pub/a.tar", "a.tar", 10);
            data = std::move(group);
        }
        const DropContents contents = ReadDropContents(*data);
        QCOMPARE(int(contents.files.size()), files);
        QCOMPARE(QString::fromStdString(contents.url), url);
        // The count is checked for each kind; here the paths and their order are compared too.
        if (kind == "files")
            QCOMPARE(contents.files, (std::vector<std::string>{a, b}));
    }

    void DesktopLinkNeedsItsGroupAndAnFtpUrl() {
        QCOMPARE(DesktopLinkUrl(kLink), std::string("ftp://srv1/pub/a.tar"));
        // Carriage returns and blanks around the equals sign are dropped, and the scheme matches
        // in any case, but the address comes back with its capitals as written.
        QCOMPARE(DesktopLinkUrl("[Desktop Entry]\r\nType = Link\r\nURL = FTP://srv1/p/\r\n"),
                 std::string("FTP://srv1/p/"));
        QCOMPARE(DesktopLinkUrl("[Other]\nType=Link\nURL=ftp://srv1/pub/a.tar\n"), std::string());
        QCOMPARE(DesktopLinkUrl("[Desktop Entry]\nType=Link\nURL=https://srv1/a\n"), std::string());
    }

    // Two files with capitals dropped on a tree item go into that item's folder; the local
    // paths keep their case, and so do the remote names the document's send gives them.
    void FilesDroppedOnTreeItemKeepTheirCase() {
        CDropFixture f;
        CTempDir dir;
        const std::string a = WriteFile(dir, "Alpha.TXT", "a");
        const std::string b = WriteFile(dir, "Beta.txt", "b");
        QScopedPointer<QMimeData> data(UrlsData({FileUrl(a), FileUrl(b)}));
        QWidget* target = f.tree->viewport();
        // The drop target is found as a child object of the tree, which lets the test ask for the
        // highlighted item without an accessor on the view.
        CViewDropTarget* drop = f.tree->findChild<CViewDropTarget*>();
        QVERIFY(drop);

        // Over the item: shown as the drop target until the drag leaves.
        QDragEnterEvent enter(f.Center(f.in), Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        QCOMPARE(enter.dropAction(), Qt::CopyAction);
        QDragMoveEvent move(f.Center(f.in), Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(target, &move);
        QVERIFY(move.isAccepted());
        QCOMPARE(drop->Highlighted(), f.in->GetTreeItem());
        // Inside the viewport but beside the items: files need a folder to go to, so the move is
        // refused and the highlight goes out while the drag is still over the tree.
        QDragMoveEvent nowhere(QPoint(290, 390), Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(target, &nowhere);
        QVERIFY(!nowhere.isAccepted());
        QCOMPARE(drop->Highlighted(), HTREEITEM(0));
        // Goes back over the item first, so that the leave has a highlight to clear; after the
        // move to nowhere there was none.
        QCoreApplication::sendEvent(target, &move);
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(target, &leave);
        QCOMPARE(drop->Highlighted(), HTREEITEM(0));

        QVERIFY(DropOn(target, *data, f.Center(f.in)));
        QCOMPARE(f.Sends(), QStringList({QString::fromStdString("/pub/in/Alpha.TXT <- " + a),
                                         QString::fromStdString("/pub/in/Beta.txt <- " + b)}));
        QCOMPARE(drop->Highlighted(), HTREEITEM(0));
        QVERIFY(f.commands.isEmpty());

        // Dropped beside every item: nothing is sent.
        f.document.recorder.steps.clear();
        // The steps of the drop before were cleared, so an empty list here speaks for this drop
        // alone.
        QVERIFY(!DropOn(target, *data, QPoint(290, 390)));
        QVERIFY(f.Sends().isEmpty());
    }

    // On the file list, in every mode, files go into the current folder; a folder dropped is
    // not sent. Every mode also drags its rows.
    void FilesDroppedOnListGoToTheCurrentFolder() {
        CDropFixture f;
        CTempDir dir;
        const std::string a = WriteFile(dir, "Alpha.TXT", "a");
        std::filesystem::create_directory(dir.File("Folder"));
        QScopedPointer<QMimeData> data(UrlsData({FileUrl(a), FileUrl(dir.File("Folder"))}));
        // The steps are cleared in each round, so every mode has to produce exactly one send of
        // its own. The folder is in the same drag as the file and must not stop it.
        for (auto mode : {Cnavlov2::Mode::LargeIcons, Cnavlov2::Mode::SmallIcons,
                          Cnavlov2::Mode::List, Cnavlov2::Mode::Details}) {
            f.document.recorder.steps.clear();
            f.list->SetDisplayMode(mode);
            QVERIFY(f.list->CurrentView()->dragEnabled());
            QVERIFY(DropOn(f.ListTarget(), *data, QPoint(10, 10)));
            QCOMPARE(f.Sends(), QStringList({QString::fromStdString("/pub/Alpha.TXT <- " + a)}));
        }
    }

    // While a transfer runs the drag is refused at once and the drop does nothing.
    void DropWhileBusyIsRefused() {
        CDropFixture f;
        CTempDir dir;
        QScopedPointer<QMimeData> files(UrlsData({FileUrl(WriteFile(dir, "A.txt", "a"))}));
        QScopedPointer<QMimeData> address(UrlsData({QUrl("ftp://srv1/pub/a.tar")}));
        // Set only once the fixture is complete, so that the map and the views are built while the
        // status is still idle.
        f.document.status.SetCommsStatus(COMMS_TRANSFERRING);
        for (QWidget* target : {f.ListTarget(), f.tree->viewport()}) {
            for (const QMimeData* data : {files.get(), address.get()}) {
                // Starts as true, so the false checked below can only come from the answer to the
                // enter event. The point is over a real item, so a missing folder cannot be the
                // tree's reason to refuse.
                bool entered = true;
                QVERIFY(!DropOn(target, *data, f.Center(f.in), &entered));
                QVERIFY(!entered);
            }
        }
        // New Connection is posted, not called at once. Without a turn of the event loop the check
        // for no commands would pass even if one were waiting.
        QCoreApplication::processEvents();
        QVERIFY(f.Sends().isEmpty());
        QVERIFY(f.commands.isEmpty());
        QVERIFY(f.document.doc->NewConnectionSettings().address != "srv1");
    }

    // An address dropped hands its folder to the document and posts New Connection; a
    // desktop link file does the same; a text the document refuses posts nothing.
    void AddressDroppedStartsANewConnection_data() {
        QTest::addColumn<bool>("onTree");
        QTest::addColumn<bool>("asLink");
        QTest::newRow("ListUrl") << false << false;
        QTest::newRow("TreeUrl") << true << false;
        QTest::newRow("ListDesktopLink") << false << true;
        QTest::newRow("TreeDesktopLink") << true << true;
    }
    void AddressDroppedStartsANewConnection() {
        QFETCH(bool, onTree);
        QFETCH(bool, asLink);
        CDropFixture f;
        CTempDir dir;
        // The link file is a local file, but it must be treated like the plain address: no send
        // may be recorded for it at the end.
        QScopedPointer<QMimeData> data(asLink
                                           ? UrlsData({FileUrl(WriteFile(dir, "a.desktop", kLink))})
                                           : UrlsData({QUrl("ftp://srv1/pub/a.tar")}));
        QWidget* target = onTree ? f.tree->viewport() : f.ListTarget();
        // Anywhere over the tree: an address needs no item.
        QVERIFY(DropOn(target, *data, QPoint(290, 390)));
        // The address is split: the host goes to the settings, and the folder becomes the root
        // without the file name, so /pub/a.tar leaves /pub.
        QCOMPARE(f.document.doc->NewConnectionSettings().address, std::string("srv1"));
        QCOMPARE(f.document.doc->NewConnectionRoot(), std::string("/pub"));
        QVERIFY(f.commands.isEmpty()); // posted: it runs after the drop
        QTRY_COMPARE(f.commands, QList<unsigned>({Cmd::kNewConnection}));
        QVERIFY(f.Sends().isEmpty());
    }

    // No drag data without files, nor while a macro is being recorded.
    void DragDataNeedsFilesAndNoRecording() {
        CDropFixture f;
        CFTP_FileBase* file = f.document.AddFile(*f.in, "a.tar", 1234);
        // The drag asks through the lambda at each call, so changing this variable is enough. The
        // document's own recorder stays on throughout, which shows that the lambda's answer is the
        // one that counts.
        bool recording = false;
        CFileListDrag drag(*f.document.doc, [&recording] { return recording; });
        QVERIFY(!drag.MakeData({}));
        std::unique_ptr<CFileGroupSource> data = drag.MakeData({file});
        QVERIFY(data);
        QVERIFY(data->text().startsWith("ftp://files.example.org"));
        // One line for each file, closed by a line end. The path is that of the file's own folder,
        // /pub/in, although /pub is the current one.
        QVERIFY(data->text().endsWith("/pub/in/a.tar\n"));
        recording = true;
        QVERIFY(!drag.MakeData({file}));
    }

    void AddressWithoutFolderIsRefusedByTheDocument() {
        CDropFixture f;
        QScopedPointer<QMimeData> data(new QMimeData);
        data->setData("text/x-moz-url", Utf16("ftp://srv1\nsrv1"));
        // The view takes the drop, since the data does carry an address. The refusal comes later,
        // from the document, and shows only in the missing command.
        QVERIFY(DropOn(f.ListTarget(), *data, QPoint(10, 10)));
        QCoreApplication::processEvents();
        QVERIFY(f.commands.isEmpty());
    }
};

// Returns the number of failed tests, so 0 means that all passed; the arguments are QtTest's own
// options.
int RunViewDropTests(int argc, char** argv) {
    CViewDropTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "view_drop_test.moc"
