// The main window with a real server, for what a user meets first: names edited in place, the
// folder's heading, addresses with ports, saving server files and the window's title.

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>
#include <filesystem>

#include "common/command_ids.h"
#include "common/settings.h"
#include "shell/dialogs/message_dialog.h"
#include "shell/dialogs/new_server_dialog.h"
#include "shell/panes/column_header.h"
#include "shell/views/file_list_model.h"
#include "shell/views/navlo_view.h"
#include "shell/views/navlov2.h"
#include "sitemap/ftp_directory.h"
#include "sitemap/ftp_server.h"
#include "tests/shell/dialogs/modal_answer.h"
#include "tests/shell/frame/frame_fixture.h"
#include "tests/support/ftp_test_servers.h"
#include "tests/support/loopback.h"

class DocumentWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<CFrameFixture> m_f;
    std::unique_ptr<CPyftpdlibServer> m_server;
    std::unique_ptr<CMainFrame> m_frame;

    std::string Url(const std::string& path) const {
        return "ftp://127.0.0.1:" + std::to_string(m_server->Port()) + path;
    }
    bool Idle() const { return m_frame->Status().IsCommsIdle(); }
    CnavloView* Tree() const { return m_frame->findChild<CnavloView*>(); }
    Cnavlov2* List() const { return m_frame->findChild<Cnavlov2*>(); }
    QStringList PaneHeading() const {
        auto entry = m_frame->findChild<CColumnHeader*>()->CurrentEntry();
        return entry ? entry->HeadingLines() : QStringList();
    }

    // A window on a real server's /pub, listed; `attended` windows show their dialogs. The
    // caller stops when the test failed here.
    void Connect(bool attended) {
        m_frame = m_f->NewFrame(false, !attended);
        m_frame->resize(900, 560);
        m_frame->show();
        m_frame->activateWindow();
        m_frame->StartComms();
        CnavloDoc& doc = m_frame->Document();
        QVERIFY(doc.ConnectToUrl(Url("/pub/")));
        QTRY_VERIFY_WITH_TIMEOUT(doc.GetCurrentFolder() != nullptr &&
                                     doc.GetCurrentFolder()->GetDate() != kUnknownTime && Idle(),
                                 20000);
    }

private slots:
    void init() {
        m_f = std::make_unique<CFrameFixture>();
        if (const std::string why = CPyftpdlibServer::Unavailable(); !why.empty())
            QSKIP(why.c_str());
        m_server = std::make_unique<CPyftpdlibServer>();
        m_server->PutFile("/pub/readme.txt", "Read me first\n");
        m_server->PutFolder("/pub/docs");
    }

    void cleanup() {
        m_frame.reset();
        m_server.reset();
        m_f.reset();
    }

    // A click on the selected folder opens its name for editing; a command given meanwhile
    // drops that edit, and what is typed next names only the new folder.
    void editsNameOnlyTheirOwnItem() {
        Connect(false);
        if (QTest::currentTestFailed())
            return;
        CnavloView* tree = Tree();
        QTreeWidgetItem* pub = tree->currentItem();
        QCOMPARE(pub->text(0), QStringLiteral("pub"));
        CFrameFixture::Click(tree, pub);
        QTRY_VERIFY(tree->findChild<QLineEdit*>() != nullptr);

        QTRY_VERIFY(m_frame->Action(Cmd::kNewFolder)->isEnabled());
        m_frame->Action(Cmd::kNewFolder)->trigger(); // Folder > New Folder
        QLineEdit* name = nullptr;
        QTRY_VERIFY((name = tree->findChild<QLineEdit*>()) != nullptr &&
                    name->text() == QStringLiteral("New Folder"));
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("made"));
        QTest::keyClick(name, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(m_server->Exists("/pub/made") && Idle(), 20000);
        QVERIFY(m_server->Exists("/pub"));
        QCOMPARE(pub->text(0), QStringLiteral("pub"));
        QVERIFY(m_frame->Document().GetServer()->HasFolder("pub"));
        QVERIFY(CFrameFixture::ChildNamed(pub, "made") != nullptr);

        // Esc leaves no folder behind, and New Folder can be chosen again.
        QTRY_VERIFY(m_frame->Action(Cmd::kNewFolder)->isEnabled());
        m_frame->Action(Cmd::kNewFolder)->trigger();
        QTRY_VERIFY((name = tree->findChild<QLineEdit*>()) != nullptr);
        QTest::keyClick(name, Qt::Key_Escape);
        QTRY_VERIFY(CFrameFixture::ChildNamed(pub, "New Folder") == nullptr);
        QTRY_VERIFY(m_frame->Action(Cmd::kNewFolder)->isEnabled());

        // A name the server refuses (it has the folder already) leaves no node either.
        m_server->PutFolder("/pub/taken");
        QTRY_VERIFY(m_frame->Action(Cmd::kNewFolder)->isEnabled());
        m_frame->Action(Cmd::kNewFolder)->trigger();
        QTRY_VERIFY((name = tree->findChild<QLineEdit*>()) != nullptr);
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("taken"));
        QTest::keyClick(name, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(Idle() && CFrameFixture::ChildNamed(pub, "taken") == nullptr,
                                 20000);
        QVERIFY(!m_frame->Document().GetCurrentFolder()->HasFolder("taken"));
        QTRY_VERIFY(m_frame->Action(Cmd::kNewFolder)->isEnabled());
    }

    // The folder's heading (address, path, last refresh) shows on every visit, after a server
    // file is opened, and never for a folder that was deleted.
    void folderHeadingOnEveryVisit() {
        Connect(false);
        if (QTest::currentTestFailed())
            return;
        CnavloDoc& doc = m_frame->Document();
        CnavloView* tree = Tree();
        QTreeWidgetItem* pub = tree->currentItem();
        const QString address = QStringLiteral("127.0.0.1:");
        QTRY_COMPARE(PaneHeading().value(0), address + "/pub/");
        CFrameFixture::Click(tree, CFrameFixture::ChildNamed(pub, "docs"));
        // Listed, not only asked for: an idle engine may not have taken the request yet.
        QTRY_VERIFY_WITH_TIMEOUT(CFrameFixture::CurrentName(doc) == "docs" &&
                                     doc.GetCurrentFolder()->GetDate() != kUnknownTime && Idle(),
                                 20000);
        QTRY_COMPARE(PaneHeading().value(0), address + "/pub/docs/");
        doc.GetCurrentFolder()->SetDescription("Manuals and notes");
        CFrameFixture::Click(tree, pub);
        QTRY_COMPARE(PaneHeading().value(0), address + "/pub/");
        CFrameFixture::Click(tree, CFrameFixture::ChildNamed(pub, "docs"));
        QTRY_COMPARE(PaneHeading().value(0), address + "/pub/docs/");
        QCOMPARE(m_frame->findChild<CColumnHeader*>()->CurrentEntry()->BodyLines(),
                 QStringList{"Manuals and notes"});

        QTRY_VERIFY(m_frame->Action(Cmd::kDeleteFolder)->isEnabled());
        // Unattended, the question before a delete is answered Cancel: nothing goes.
        m_frame->Action(Cmd::kDeleteFolder)->trigger();
        QVERIFY(Idle());
        QVERIFY(m_server->Exists("/pub/docs"));
        NavloSettings noQuestion = Settings();
        noQuestion.confirmDeletes = false; // System Options: "Ask before deleting" cleared
        ApplySettings(noQuestion);
        m_frame->Action(Cmd::kDeleteFolder)->trigger(); // Folder > Delete Folder, on docs
        QTRY_VERIFY_WITH_TIMEOUT(!m_server->Exists("/pub/docs") && Idle(), 20000);
        QTRY_COMPARE(PaneHeading().value(0), address + "/pub/");

        // Opened from its file, the site map shows the server's heading.
        const std::string path = m_f->File("Servers/site.svr");
        QVERIFY(doc.SaveTo(path));
        m_frame = m_f->NewFrame(false);
        m_frame->show();
        int serverItemsMade = 0; // the folder tree is drawn once per site map
        connect(Tree()->model(), &QAbstractItemModel::rowsInserted, this,
                [&](const QModelIndex& parent) { serverItemsMade += !parent.isValid(); });
        QVERIFY(m_frame->OpenDocument(path));
        QCOMPARE(serverItemsMade, 1);
        QTRY_COMPARE(PaneHeading().value(0), address + "/");
    }

    // host:port and ftp://host:port/folder/ in the address field; the port is the server's and
    // stays when a failed connection is tried again.
    void portsInTheAddressField() {
        NavloSettings settings = Settings();
        settings.useDefaultPort = false;
        settings.usePort = ClosedLoopbackPort(); // the settings' port would fail
        ApplySettings(settings);
        m_frame = m_f->NewFrame(false, false);
        m_frame->show();
        m_frame->StartComms();
        CnavloDoc& doc = m_frame->Document();
        // Each connection is made once the last one has listed its first folder.
        const auto listed = [&] {
            return doc.GetServer() != nullptr && doc.GetCurrentFolder() != nullptr &&
                   doc.GetCurrentFolder()->GetDate() != kUnknownTime && Idle() &&
                   m_frame->Action(Cmd::kNewConnection)->isEnabled();
        };
        const auto connectTo = [&](const std::string& address) {
            doc.SetModifiedFlag(false); // nothing to save between the connections
            CModalAnswer<CNewServerDialog> answer([&](CNewServerDialog* dialog) {
                dialog->findChild<QLineEdit*>(QStringLiteral("address"))
                    ->setText(QString::fromStdString(address));
                dialog->findChild<QPushButton*>(QStringLiteral("connect"))->click();
            });
            m_frame->Action(Cmd::kNewConnection)->trigger();
            return answer.Answered();
        };
        const std::string port = std::to_string(m_server->Port());
        QVERIFY(connectTo("127.0.0.1:" + port));
        QTRY_VERIFY_WITH_TIMEOUT(listed(), 20000);
        QCOMPARE(doc.GetServer()->Settings().port, std::uint32_t{m_server->Port()});

        QVERIFY(connectTo("FTP://127.0.0.1:" + port + "/pub/"));
        QTRY_VERIFY_WITH_TIMEOUT(listed() && CFrameFixture::CurrentName(doc) == "pub", 20000);
        QCOMPARE(doc.GetServer()->Settings().port, std::uint32_t{m_server->Port()});

        // Retry after a refused connection offers the address with its port.
        const std::string closed = "127.0.0.1:" + std::to_string(ClosedLoopbackPort());
        QVERIFY(connectTo(closed));
        QString offered;
        CModalAnswer<CMessageDialog> retry([](CMessageDialog* dialog) {
            dialog->findChild<QPushButton*>(QStringLiteral("ok"))->click(); // Retry
        });
        CModalAnswer<CNewServerDialog> again([&](CNewServerDialog* dialog) {
            offered = dialog->findChild<QLineEdit*>(QStringLiteral("address"))->text();
            dialog->reject();
        });
        QTRY_VERIFY_WITH_TIMEOUT(retry.Answered() && again.Answered(), 20000);
        QCOMPARE(offered, QString::fromStdString(closed));
    }

    // Save and Save As: server files offered, .svr added, a question before a file is replaced,
    // every save among the recent files, and the title naming the file.
    void savingServerFiles() {
        Connect(true);
        if (QTest::currentTestFailed())
            return;
        CnavloDoc& doc = m_frame->Document();
        QCOMPARE(m_frame->windowTitle(), QStringLiteral("New Server[*] - Ostrello Ftp Browser"));
        const auto saveAs = [&](const std::string& name, bool* replaced) {
            CModalAnswer<QMessageBox> replace([&](QMessageBox* box) {
                *replaced = true;
                box->button(QMessageBox::Yes)->click();
            });
            CModalAnswer<QFileDialog> answer([&](QFileDialog* dialog) {
                QVERIFY(dialog->nameFilters().contains(QStringLiteral("FTP Servers (*.svr)")));
                dialog->selectFile(QString::fromStdString(m_f->File("Servers/" + name)));
                QMetaObject::invokeMethod(dialog, "accept"); // as the Save button does
            });
            m_frame->Action(Cmd::kSaveAs)->trigger();
            return answer.Answered();
        };
        bool replaced = false;
        QTRY_VERIFY(m_frame->Action(Cmd::kSaveAs)->isEnabled());
        QVERIFY(saveAs("mysite", &replaced));
        const std::string saved = m_f->File("Servers/mysite.svr");
        QVERIFY(std::filesystem::exists(saved));
        QCOMPARE(doc.GetPathName(), saved);
        QVERIFY(!replaced);
        QTRY_COMPARE(m_frame->windowTitle(),
                     QStringLiteral("mysite.svr[*] - Ostrello Ftp Browser"));
        QVERIFY(
            m_frame->Action(Cmd::kRecentFileFirst)->text().endsWith(QString::fromStdString(saved)));

        QVERIFY(saveAs("mysite.svr", &replaced));
        QVERIFY(replaced);

        // Saved from the question before a new connection: into the recent files too.
        QVERIFY(saveAs("other.svr", &replaced));
        doc.SetModifiedFlag();
        QTRY_VERIFY(m_frame->isWindowModified());
        const std::string other = m_f->File("Servers/other.svr");
        std::filesystem::remove(other);
        CModalAnswer<QMessageBox> save(
            [](QMessageBox* box) { box->button(QMessageBox::Save)->click(); });
        CModalAnswer<CNewServerDialog> cancel([](CNewServerDialog* dialog) { dialog->reject(); });
        m_frame->Action(Cmd::kNewConnection)->trigger();
        QVERIFY(save.Answered());
        QVERIFY(std::filesystem::exists(other));
        QVERIFY(
            m_frame->Action(Cmd::kRecentFileFirst)->text().endsWith(QString::fromStdString(other)));
    }
};

QTEST_MAIN(DocumentWindowTest)
#include "document_window_test.moc"
