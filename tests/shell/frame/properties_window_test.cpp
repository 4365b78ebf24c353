// The property sheets as the main window opens them, on a real server: which commands are
// offered, descriptions stored through the views, and the server's own options taking effect on
// the next connection.

#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include "common/command_ids.h"
#include "shell/dialogs/sheet_file.h"
#include "shell/views/file_list_model.h"
#include "shell/views/navlo_view.h"
#include "shell/views/navlov2.h"
#include "sitemap/ftp_server.h"
#include "tests/shell/dialogs/modal_answer.h"
#include "tests/shell/frame/frame_fixture.h"
#include "tests/support/ftp_test_servers.h"

class PropertiesWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<CFrameFixture> m_f;
    std::unique_ptr<CPyftpdlibServer> m_server;
    std::unique_ptr<CMainFrame> m_frame;

    bool Idle() const { return m_frame->Status().IsCommsIdle(); }
    CnavloView* Tree() const { return m_frame->findChild<CnavloView*>(); }
    Cnavlov2* List() const { return m_frame->findChild<Cnavlov2*>(); }
    CnavloDoc& Doc() const { return m_frame->Document(); }

    // A window on the real server's /pub, listed. The caller stops when the test failed here.
    void Connect() {
        m_frame = m_f->NewFrame(false);
        m_frame->resize(900, 560);
        m_frame->show();
        m_frame->StartComms();
        QVERIFY(
            Doc().ConnectToUrl("ftp://127.0.0.1:" + std::to_string(m_server->Port()) + "/pub/"));
        QTRY_VERIFY_WITH_TIMEOUT(Doc().GetCurrentFolder() != nullptr &&
                                     Doc().GetCurrentFolder()->GetDate() != kUnknownTime && Idle(),
                                 20000);
    }

    void SelectFile(const char* name) {
        Cnavlov2* list = List();
        QTRY_VERIFY(CFrameFixture::RowOf(list, name) >= 0);
        QTreeView* details = list->DetailsView();
        const int row = CFrameFixture::RowOf(list, name);
        QTest::mouseClick(details->viewport(), Qt::LeftButton, {},
                          details->visualRect(list->Model().index(row, 0)).center());
        QTRY_COMPARE(list->SelectedFiles().size(), std::size_t(1));
    }

    // Server Options, with the Port field set to `port` (the box unchecked), confirmed.
    void SetServerPort(std::uint16_t port) {
        CModalAnswer<CSheetFile> answer([port](CSheetFile* sheet) {
            sheet->findChild<QTabWidget*>("pages")->setCurrentIndex(1);
            auto* box = sheet->findChild<QAbstractButton*>("useDefaultPort");
            if (box->isChecked())
                box->click();
            sheet->findChild<QLineEdit*>("port")->setText(QString::number(port));
            sheet->findChild<QPushButton*>("ok")->click();
        });
        QTRY_VERIFY(m_frame->Action(Cmd::kServerProperties)->isEnabled());
        m_frame->Action(Cmd::kServerProperties)->trigger(); // View > Server Options...
        QVERIFY(answer.Answered());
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

    void commandsNeedAServerAndIdle() {
        m_frame = m_f->NewFrame(false);
        m_frame->show();
        m_frame->StartComms();
        QTRY_VERIFY(Idle());
        // The empty document of start-up has no server.
        QVERIFY(!m_frame->Action(Cmd::kServerProperties)->isEnabled());
        QVERIFY(!m_frame->Action(Cmd::kServerProperties)->text().isEmpty());
        m_frame.reset();

        Connect();
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(m_frame->Action(Cmd::kServerProperties)->isEnabled());
        QCOMPARE(Tree()->CommandState(Cmd::kFolderProperties), std::optional<bool>(true));
        QCOMPARE(List()->CommandState(Cmd::kFileProperties), std::optional<bool>(false));
        SelectFile("readme.txt");
        QCOMPARE(List()->CommandState(Cmd::kFileProperties), std::optional<bool>(true));
    }

    // The file's description: a change of case alone is stored; Apply Now then Cancel keeps
    // the applied text; the list's column follows and the document is modified.
    void fileDescriptionThroughTheList() {
        Connect();
        if (QTest::currentTestFailed())
            return;
        SelectFile("readme.txt");
        CFTP_FileBase* file = List()->SelectedFiles().front();
        file->SetDescription("read me");
        Doc().SetModifiedFlag(false);
        auto describe = [&](const std::function<void(CSheetFile*)>& act) {
            CModalAnswer<CSheetFile> answer(act);
            QVERIFY(List()->HandleCommand(Cmd::kFileProperties));
            QVERIFY(answer.Answered());
        };
        const int row = CFrameFixture::RowOf(List(), "readme.txt");
        const QModelIndex cell = List()->Model().index(row, CFileListModel::kDescription);

        describe([](CSheetFile* sheet) {
            QCOMPARE(sheet->windowTitle(), QStringLiteral("File Properties"));
            sheet->findChild<QPlainTextEdit*>("description")->setPlainText("READ ME");
            sheet->findChild<QPushButton*>("ok")->click();
        });
        QCOMPARE(file->GetDescription(), std::string("READ ME"));
        QVERIFY(Doc().IsModified());
        QTRY_COMPARE(cell.data().toString(), QStringLiteral("READ ME"));

        describe([](CSheetFile* sheet) {
            auto* edit = sheet->findChild<QPlainTextEdit*>("description");
            edit->setPlainText("applied");
            sheet->findChild<QPushButton*>("applyNow")->click();
            edit->setPlainText("dropped");
            sheet->findChild<QPushButton*>("cancel")->click();
        });
        QCOMPARE(file->GetDescription(), std::string("applied"));
        QTRY_COMPARE(cell.data().toString(), QStringLiteral("applied"));
    }

    // New options reach the comms thread at once but connect nowhere by themselves: the next
    // request logs in with them.
    void serverOptionsTakeEffectOnTheNextConnection() {
        Connect();
        if (QTest::currentTestFailed())
            return;
        CFTP_FolderBase* pub = Doc().GetCurrentFolder();
        Doc().SetModifiedFlag(false);

        SetServerPort(1); // nothing listens there
        QCOMPARE(Doc().GetServer()->Settings().port, 1u);
        QVERIFY(Doc().IsModified());
        QTRY_VERIFY(Idle());
        m_server->PutFile("/pub/new.txt", "new\n");
        // A refresh has ended when the document lets go of its folder: the comms status alone
        // reads idle until the comms thread has taken the request.
        Doc().RefreshFolder(pub, pub->GetTreeItem());
        QCOMPARE(Doc().GetRefreshFolder(), pub);
        QTRY_VERIFY_WITH_TIMEOUT(Doc().GetRefreshFolder() == nullptr && Idle(), 20000);
        QVERIFY(!pub->HasFile("new.txt"));

        SetServerPort(m_server->Port());
        Doc().RefreshFolder(pub, pub->GetTreeItem());
        QCOMPARE(Doc().GetRefreshFolder(), pub);
        QTRY_VERIFY_WITH_TIMEOUT(Doc().GetRefreshFolder() == nullptr && Idle(), 20000);
        QVERIFY(pub->HasFile("new.txt"));
    }
};

QTEST_MAIN(PropertiesWindowTest)
#include "properties_window_test.moc"
