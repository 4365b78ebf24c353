// Drag and drop with the main window and real servers: remote files dragged out are fetched
// by the document when the drop target asks for them (never by QDrag::exec here: the mime data
// is asked directly, as a drop target would), and local files dropped in reach the server.

#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QtTest>
#include <fstream>

#include "engine/engine_status.h"
#include "shell/shared/file_group_source.h"
#include "shell/views/file_list_drag.h"
#include "shell/views/navlo_view.h"
#include "shell/views/navlov2.h"
#include "sitemap/ftp_directory.h"
#include "sitemap/ftp_server.h"
#include "tests/shell/frame/frame_fixture.h"
#include "tests/support/ftp_test_servers.h"
#include "tests/support/temp_dir.h"

namespace {

// Every byte value, over several blocks: a copy is right only byte for byte.
std::string Payload(std::size_t size, char salt) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + static_cast<unsigned char>(salt)) & 0xFF);
    return bytes;
}

QString ReadLocal(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().toHex())
                                          : QStringLiteral("<missing>");
}

} // namespace

class DragDropTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<CFrameFixture> m_f;
    std::unique_ptr<CPyftpdlibServer> m_server;
    std::unique_ptr<CMainFrame> m_frame;

    std::string Url(const CFtpTestServer& server, const std::string& path) const {
        return "ftp://127.0.0.1:" + std::to_string(server.Port()) + path;
    }
    bool Idle() const { return m_frame->Status().IsCommsIdle(); }
    CnavloDoc& Doc() { return m_frame->Document(); }
    CFileListDrag* Drag() const { return m_frame->findChild<CFileListDrag*>(); }
    CFTP_FileBase* File(const char* path) { return Doc().GetServer()->FindFileByPath(path); }

    // The window shows `server`'s /pub, listed. The caller stops when the test failed here.
    void ConnectTo(const CFtpTestServer& server) {
        if (!m_frame) {
            m_frame = m_f->NewFrame(false);
            m_frame->resize(900, 560);
            m_frame->show();
            m_frame->StartComms();
        }
        QVERIFY(Doc().ConnectToUrl(Url(server, "/pub/")));
        QTRY_VERIFY_WITH_TIMEOUT(Doc().GetCurrentFolder() != nullptr &&
                                     Doc().GetCurrentFolder()->GetDate() != kUnknownTime && Idle(),
                                 20000);
    }

    std::unique_ptr<CFileGroupSource> DataFor(std::vector<CFTP_FileBase*> files) {
        return Drag()->MakeData(files);
    }

private slots:
    void init() {
        m_f = std::make_unique<CFrameFixture>();
        if (const std::string why = CPyftpdlibServer::Unavailable(); !why.empty())
            QSKIP(why.c_str());
        m_server = std::make_unique<CPyftpdlibServer>();
        m_server->PutFile("/pub/Data.bin", Payload(70000, 'a'));
        m_server->PutFile("/pub/notes 1.txt", "Notes\n");
        m_server->PutFolder("/pub/docs");
    }

    void cleanup() {
        m_frame.reset();
        m_server.reset();
        m_f.reset();
    }

    // Names, sizes and URLs are there at once; the contents come only when asked for, as
    // copies byte for byte the server's, and a second request fetches nothing again.
    void dragOutFetchesWhenAsked() {
        ConnectTo(*m_server);
        if (QTest::currentTestFailed())
            return;
        CFTP_FileBase* data = File("/pub/Data.bin");
        CFTP_FileBase* notes = File("/pub/notes 1.txt");
        QVERIFY(data && notes);
        std::unique_ptr<CFileGroupSource> mime = DataFor({data, notes});
        QVERIFY(mime);
        const QString dataUrl = QString::fromStdString(Url(*m_server, "/pub/Data.bin"));
        const QString notesUrl = QString::fromStdString(Url(*m_server, "/pub/notes 1.txt"));
        const QString notesEncoded = QString::fromStdString(Url(*m_server, "/pub/notes%201.txt"));

        QCOMPARE(mime->formats(), QStringList({"text/uri-list", "text/x-moz-url", "text/plain",
                                               "application/x-ostrello-file-group"}));
        // Percent-encoded, as every URL offered: a reader that trims loses no blank.
        QCOMPARE(mime->text(), dataUrl + "\n" + notesEncoded + "\n");
        const QByteArray moz = mime->data("text/x-moz-url");
        QCOMPARE(
            QString::fromUtf16(reinterpret_cast<const char16_t*>(moz.constData()), moz.size() / 2),
            dataUrl + "\nData.bin\n" + notesEncoded + "\nnotes 1.txt");
        QCOMPARE(QString::fromUtf8(mime->data("application/x-ostrello-file-group")),
                 "Data.bin\t70000\t" + dataUrl + "\nnotes 1.txt\t6\t" + notesUrl + "\n");
        QVERIFY(Idle()); // nothing fetched for these

        const QList<QUrl> urls = mime->urls(); // text/uri-list: the fetch
        QCOMPARE(urls.size(), 2);
        QVERIFY(urls[0].isLocalFile() && urls[1].isLocalFile());
        QCOMPARE(urls[0].fileName(), QStringLiteral("Data.bin"));
        QCOMPARE(urls[1].fileName(), QStringLiteral("notes 1.txt"));
        QCOMPARE(ReadLocal(urls[0].toLocalFile()),
                 QString::fromLatin1(QByteArray::fromStdString(Payload(70000, 'a')).toHex()));
        QCOMPARE(ReadLocal(urls[1].toLocalFile()),
                 QString::fromLatin1(QByteArray("Notes\n").toHex()));
        // Private: readable by this user alone.
        const QFileInfo folder(QFileInfo(urls[0].toLocalFile()).dir().absolutePath() + "/..");
        QCOMPARE(folder.permissions() & (QFile::ReadGroup | QFile::ReadOther),
                 QFile::Permissions());

        // Asked again: the same answer, without a second fetch.
        QVERIFY(QFile::remove(urls[0].toLocalFile()));
        QVERIFY(Idle());
        const QByteArray again = mime->data("text/uri-list");
        QVERIFY(Idle());
        QCOMPARE(QUrl::fromEncoded(again.split('\r').first()), urls[0]);
    }

    // A fetch cancelled before it starts is refused at once; one cancelled while it is waited
    // for is broken off. Neither gives a URL, nor does a file the site map no longer has.
    void cancelledOrMissingGivesNoUrl() {
        ConnectTo(*m_server);
        if (QTest::currentTestFailed())
            return;
        std::unique_ptr<CFileGroupSource> before = DataFor({File("/pub/Data.bin")});
        before->CancelFetches();
        QVERIFY(before->data("text/uri-list").isEmpty());
        QVERIFY(Idle()); // refused before anything was asked of the server

        std::unique_ptr<CFileGroupSource> during = DataFor({File("/pub/Data.bin")});
        QTimer::singleShot(0, this, [&during] { during->CancelFetches(); });
        QVERIFY(during->data("text/uri-list").isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(Idle(), 20000);

        CFileGroupSource gone;
        gone.SetFileCount(1);
        gone.AddFile(0, Url(*m_server, "/pub/missing.bin"), "missing.bin", 5);
        gone.SetFetcher(&Drag()->Fetcher());
        QVERIFY(gone.data("text/uri-list").isEmpty());
        // The broken-off transfer's reply may still be on its way back when the thread first
        // shows idle, so this waits rather than looks once.
        QTRY_VERIFY_WITH_TIMEOUT(Idle(), 20000);
    }

    // The document went over to another server with a file of the same path meanwhile: the
    // dragged file is not fetched from it.
    void serverChangedGivesNoUrl() {
        CPyftpdlibServer other;
        other.PutFile("/pub/Data.bin", Payload(70000, 'b'));
        ConnectTo(*m_server);
        if (QTest::currentTestFailed())
            return;
        std::unique_ptr<CFileGroupSource> mime = DataFor({File("/pub/Data.bin")});
        ConnectTo(other);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(File("/pub/Data.bin") != nullptr);
        QVERIFY(mime->urls().isEmpty());
        QVERIFY(Idle());
        // A drag from the server shown now is fetched from it.
        std::unique_ptr<CFileGroupSource> now = DataFor({File("/pub/Data.bin")});
        const QList<QUrl> urls = now->urls();
        QCOMPARE(urls.size(), 1);
        QCOMPARE(ReadLocal(urls[0].toLocalFile()),
                 QString::fromLatin1(QByteArray::fromStdString(Payload(70000, 'b')).toHex()));
    }

    // Two local files with capitals dropped on a folder of the tree arrive in that folder on
    // the server, read from their own paths.
    void filesDroppedOnTreeReachTheServer() {
        ConnectTo(*m_server);
        if (QTest::currentTestFailed())
            return;
        CTempDir local;
        const std::string a = local.File("Report.TXT");
        const std::string b = local.File("Photo.Jpg");
        std::ofstream(a, std::ios::binary) << "report\n";
        std::ofstream(b, std::ios::binary) << Payload(5000, 'p');
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(a)),
                      QUrl::fromLocalFile(QString::fromStdString(b))});
        CnavloView* tree = m_frame->findChild<CnavloView*>();
        QTreeWidgetItem* docs = CFrameFixture::ChildNamed(tree->currentItem(), "docs");
        QVERIFY(docs);
        tree->scrollToItem(docs);
        const QPoint at = tree->visualItemRect(docs).center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(tree->viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(tree->viewport(), &drop);
        QVERIFY(drop.isAccepted());
        QTRY_VERIFY_WITH_TIMEOUT(m_server->Exists("/pub/docs/Report.TXT") &&
                                     m_server->Exists("/pub/docs/Photo.Jpg") && Idle(),
                                 20000);
        QCOMPARE(m_server->ReadFile("/pub/docs/Report.TXT"), std::string("report\n"));
        QCOMPARE(m_server->ReadFile("/pub/docs/Photo.Jpg"), Payload(5000, 'p'));
    }
};

QTEST_MAIN(DragDropTest)
#include "drag_drop_test.moc"
