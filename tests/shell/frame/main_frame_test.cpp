// The main window with the real document and comms thread against a real FTP server.

#include <QAction>
#include <QActionGroup>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTextBrowser>
#include <QToolBar>
#include <QTreeView>
#include <QWhatsThis>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

#include "catalogue/catalogue_location.h"
#include "common/command_ids.h"
#include "common/settings.h"
#include "common/string_table.h"
#include "platform/qt/qsettings_profile.h"
#include "shell/dialogs/find_all_servers_dialog.h"
#include "shell/dialogs/message_dialog.h"
#include "shell/dialogs/new_server_dialog.h"
#include "shell/frame/main_frame.h"
#include "shell/help/help_window.h"
#include "shell/panes/column_header.h"
#include "shell/panes/comms_status_wnd.h"
#include "shell/panes/log_bar.h"
#include "shell/views/file_list_model.h"
#include "shell/views/navlo_view.h"
#include "shell/views/navlov2.h"
#include "sitemap/server_file.h"
#include "tests/shell/dialogs/modal_answer.h"
#include "tests/shell/frame/frame_fixture.h"
#include "tests/support/ftp_test_servers.h"
#include "tests/support/scripted_ftp_server.h"

class MainFrameTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<CFrameFixture> m_f;

    std::unique_ptr<CMainFrame> NewFrame(bool compact) { return m_f->NewFrame(compact); }

    static void Save(QWidget& widget, const char* name) {
        std::filesystem::create_directories(SCREENSHOT_DIR);
        widget.grab().save(QString::fromUtf8(SCREENSHOT_DIR) + "/" + name);
    }

private slots:
    void init() { m_f = std::make_unique<CFrameFixture>(); }

    void cleanup() { m_f.reset(); }

    // A comms thread that cannot start says so (message 2000) and leaves the window offline,
    // where requests are refused at once instead of waiting for an engine that never runs.
    void commsThreadThatCannotStartSaysSo() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the sanitizer needs address space of its own to start a thread");
#endif
        auto frame = NewFrame(false);
        frame->show();
        std::ostringstream shown;
        std::streambuf* const errors = std::cerr.rdbuf(shown.rdbuf());
        {
            // A thread's stack is mapped when it starts: with the address space capped just
            // above what is in use, the thread cannot start, for root as for anyone.
            rlimit before{};
            QCOMPARE(::getrlimit(RLIMIT_AS, &before), 0);
            long pages = 0;
            std::ifstream("/proc/self/statm") >> pages;
            rlimit tight = before;
            tight.rlim_cur = static_cast<rlim_t>(pages) * ::sysconf(_SC_PAGESIZE) + (1 << 20);
            QCOMPARE(::setrlimit(RLIMIT_AS, &tight), 0);
            frame->StartComms();
            ::setrlimit(RLIMIT_AS, &before);
        }
        std::cerr.rdbuf(errors);
        QCOMPARE(QString::fromStdString(shown.str()),
                 QString::fromUtf8(LoadString(IDS_WINSOCK_FAILED)) + "\n");
        QCOMPARE(frame->Status().GetCommsStatus(), std::int32_t{COMMS_OFFLINE});
        QVERIFY(frame->findChild<CCommsStatusWnd*>()->IsLit(COMMS_OFFLINE));
        QVERIFY(!frame->Document().ConnectToUrl("ftp://127.0.0.1:21/pub/"));
    }

    void connectingFillsTheTreeAndTheList() {
        if (const std::string why = CPyftpdlibServer::Unavailable(); !why.empty())
            QSKIP(why.c_str());
        CPyftpdlibServer server;
        server.PutFile("/pub/readme.txt", "Read me first\n");
        server.PutFile("/pub/tool-2.0.tar.gz", std::string(200000, 'x'));
        server.PutFolder("/pub/docs");
        auto frame = NewFrame(false);
        frame->resize(900, 560);
        frame->show();
        frame->StartComms();
        QVERIFY(!frame->Action(Cmd::kCancel)->isEnabled()); // nothing to cancel while idle
        QVERIFY(frame->Document().ConnectToUrl("ftp://127.0.0.1:" + std::to_string(server.Port()) +
                                               "/pub/"));
        QTRY_VERIFY_WITH_TIMEOUT(
            frame->Document().GetServer() && frame->Document().GetCurrentFolder() &&
                frame->Document().GetCurrentFolder()->GetDate() != kUnknownTime,
            20000);
        CFTP_FolderBase* pub = frame->Document().GetCurrentFolder();
        QVERIFY(pub->HasFile("readme.txt"));
        QTRY_VERIFY(frame->Status().IsCommsIdle());
        QTRY_VERIFY(frame->Action(Cmd::kSave)->isEnabled()); // Save, now that there is a site map

        // The dialogue is in the log window, with PASS and never the password.
        QTRY_VERIFY(!frame->LogBar()->Lines().empty());
        bool sawUser = false, sawPass = false;
        for (const auto& [colour, text] : frame->LogBar()->Lines()) {
            QVERIFY(!text.contains(QStringLiteral("tester@example.org")));
            if (text == QStringLiteral("USER anonymous")) {
                sawUser = true;
                QCOMPARE(colour, std::uint32_t{LOG_COMMAND});
            }
            sawPass = sawPass || text == QStringLiteral("PASS");
        }
        QVERIFY(sawUser);
        QVERIFY(sawPass);
        // The list shows the folder's files once their rows have come in.
        auto* list = frame->findChild<Cnavlov2*>();
        QVERIFY(list != nullptr);
        QTRY_COMPARE(list->Model().rowCount(), 2);
        Save(*frame, "main_window.png");
    }

    void commandsFollowTheEngine() {
        auto frame = NewFrame(false);
        frame->show();
        QVERIFY(frame->Action(Cmd::kNewConnection)->isEnabled());
        frame->Status().SetCommsStatus(COMMS_TRANSFERRING);
        QTRY_VERIFY(frame->Action(Cmd::kCancel)->isEnabled());
        QVERIFY(!frame->Action(Cmd::kNewConnection)
                     ->isEnabled()); // New Connection waits for the engine
        frame->Status().SetCommsStatus(COMMS_IDLE);
        QTRY_VERIFY(!frame->Action(Cmd::kCancel)->isEnabled());
        QVERIFY(frame->Action(Cmd::kNewConnection)->isEnabled());
    }

    // The window's own commands each follow their rule, with no site map: some work whatever
    // the engine does, Cancel only while it is busy, recording, macros and the server file
    // commands only while it is not.
    void ownCommandsFollowTheirRules_data() {
        QTest::addColumn<unsigned>("command");
        QTest::addColumn<bool>("whileIdle");
        QTest::addColumn<bool>("whileTransferring");
        QTest::newRow("Cancel") << Cmd::kCancel << false << true;
        for (const auto& [name, id] : {std::pair{"Exit", Cmd::kExit},
                                       {"About", Cmd::kAbout},
                                       {"Help Index", Cmd::kHelpIndex},
                                       {"Using Help", Cmd::kUsingHelp},
                                       {"Help", Cmd::kHelp},
                                       {"What's This", Cmd::kContextHelp},
                                       {"Next Pane", Cmd::kNextPane},
                                       {"Tool Bar", Cmd::kToolbar},
                                       {"Status Bar", Cmd::kStatusBar},
                                       {"Search Internet", Cmd::kSearchInternet}})
            QTest::newRow(name) << id << true << true;
        for (const auto& [name, id] : {std::pair{"Start Recording", Cmd::kStartRecording},
                                       {"Macros", Cmd::kMacros},
                                       {"New Connection", Cmd::kNewConnection},
                                       {"Open", Cmd::kOpen},
                                       {"Find in All Servers", Cmd::kFindAll}})
            QTest::newRow(name) << id << true << false;
        // Those of the recording and of a site map wait for one.
        QTest::newRow("Run Macro") << Cmd::kRunMacro << false << false;
        QTest::newRow("Find") << Cmd::kFind << false << false;
    }

    void ownCommandsFollowTheirRules() {
        QFETCH(unsigned, command);
        QFETCH(bool, whileIdle);
        QFETCH(bool, whileTransferring);
        auto frame = NewFrame(false);
        frame->Status().SetCommsStatus(COMMS_IDLE);
        frame->UpdateCommands();
        QCOMPARE(frame->Action(command)->isEnabled(), whileIdle);
        frame->Status().SetCommsStatus(COMMS_TRANSFERRING);
        frame->UpdateCommands();
        QCOMPARE(frame->Action(command)->isEnabled(), whileTransferring);
    }

    void statusBarPanes() {
        auto frame = NewFrame(false);
        frame->show();
        frame->Status().SetProgress(1536000, 1536000, 3);
        QTRY_COMPARE(frame->TransferPaneText(), QStringLiteral("Transferred 1500KB of 1500KB"));
        QCOMPARE(frame->RatePaneText(), QStringLiteral(" 500.000 KB/sec"));
        QCOMPARE(frame->ProgressPercent(), 100);
        frame->Status().ResetProgress();
        QTRY_VERIFY(frame->TransferPaneText().isEmpty());
        QVERIFY(frame->RatePaneText().isEmpty());
        QCOMPARE(frame->ProgressPercent(), 0);
    }

    void aBurstOfProgressTicksEndsOnTheLastFigures() {
        auto frame = NewFrame(false);
        frame->show();
        // Ticks from the comms thread while the window is busy elsewhere: however they are
        // folded together, the panes show the figures of the last one.
        std::thread ticks([&] {
            for (std::uint32_t done = 0; done <= 1536000; done += 4096)
                frame->Status().SetProgress(done, 1536000, 3);
            frame->Status().SetProgress(1536000, 1536000, 3);
        });
        ticks.join();
        QTRY_COMPARE(frame->TransferPaneText(), QStringLiteral("Transferred 1500KB of 1500KB"));
        QCOMPARE(frame->ProgressPercent(), 100);
        frame->Status().SetProgress(768000, 1536000, 3);
        QTRY_COMPARE(frame->ProgressPercent(), 50);
    }

    // A save brings the site map into the catalogue; Search > Find in All Servers finds its file
    // and opens the server file at it.
    void findInAllServersOpensTheServerFileAtTheFile() {
        const std::string catalogue = CatalogueFileIn(OstrelloUserDataFolder());
        std::filesystem::remove(catalogue);
        CFTP_Server server;
        server.Settings().address = "ftp.example.org";
        CFTP_FolderBase* pub = server.AddFolder("pub", 0);
        pub->SetDate(CurrentTime()); // listed just now: showing it asks for no refresh
        pub->AddFile("plotter.zip")->SetDescription("plotting tool");
        pub->AddFile("other.txt");
        server.AddFolder("elsewhere", 0);
        const std::string first = m_f->File("first.svr");
        const std::string saved = m_f->File("catalogued.svr");
        QVERIFY(WriteServerFile(server, first, nullptr).ok());
        auto frame = NewFrame(false);
        frame->show();
        QVERIFY(frame->OpenDocument(first));
        QVERIFY(frame->Document().SaveTo(saved));
        CFTP_Server other;
        other.Settings().address = "other.example.net";
        QVERIFY(WriteServerFile(other, m_f->File("other.svr"), nullptr).ok());
        QVERIFY(frame->OpenDocument(m_f->File("other.svr")));

        bool answered = false;
        QTimer::singleShot(0, [&answered] {
            auto* dialog = qobject_cast<CFindAllServersDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            dialog->NamedEdit()->setText(QStringLiteral("plot*"));
            dialog->WordsEdit()->setText(QStringLiteral("tool"));
            dialog->FindNow();
            answered = dialog->Hits().size() == 1;
            dialog->OpenSelected();
        });
        QVERIFY(frame->Action(Cmd::kFindAll)->isEnabled());
        frame->Action(Cmd::kFindAll)->trigger();
        std::filesystem::remove(catalogue);
        QVERIFY(answered);
        QCOMPARE(frame->Document().GetPathName(), saved);
        std::string path;
        frame->Document().GetCurrentFolder()->GetPath(path);
        QCOMPARE(path, std::string("/pub/"));
        auto* list = frame->findChild<Cnavlov2*>();
        const auto selected = [list] {
            const std::vector<CFTP_FileBase*> files = list->SelectedFiles();
            return files.size() == 1 ? files.front()->Name() : std::string();
        };
        QTRY_COMPARE(selected(), std::string("plotter.zip"));
    }

    void recentServerFiles() {
        CFTP_Server server;
        server.Settings().address = "ftp.example.org";
        server.AddFolder("pub", 0);
        const std::string first = m_f->File("first.svr");
        const std::string second = m_f->File("second.svr");
        QVERIFY(WriteServerFile(server, first, nullptr).ok());
        QVERIFY(WriteServerFile(server, second, nullptr).ok());
        auto frame = NewFrame(false);
        frame->show();
        QVERIFY(frame->OpenDocument(first));
        QVERIFY(frame->OpenDocument(second));
        QVERIFY(frame->OpenDocument(first)); // moves back to the top, once only
        QVERIFY(frame->Action(Cmd::kRecentFileFirst) != nullptr);
        QVERIFY(
            frame->Action(Cmd::kRecentFileFirst)->text().endsWith(QString::fromStdString(first)));
        QVERIFY(frame->Action(Cmd::kRecentFileFirst + 1)
                    ->text()
                    .endsWith(QString::fromStdString(second)));
        QVERIFY(frame->Action(Cmd::kRecentFileFirst + 2) == nullptr);
        // A file that no longer opens leaves the list.
        std::filesystem::remove(second);
        frame->Action(Cmd::kRecentFileFirst + 1)->trigger();
        QTRY_VERIFY(frame->Action(Cmd::kRecentFileFirst + 1) == nullptr);
        QVERIFY(frame->Document().GetServer() != nullptr); // the open site map stays
        // The list is kept in the window's profile.
        QVERIFY(m_f->Profile().GetString("Recent File List", "File1") == first);
        QVERIFY(m_f->Profile().GetString("Recent File List", "File2").empty());
    }

    void helpMenuAndKeys() {
        auto frame = NewFrame(false);
        frame->show();
        frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame.get()));
        // F1 asks for the page of what has the keyboard.
        auto* tree = frame->findChild<CnavloView*>();
        tree->setFocus();
        QTRY_VERIFY(tree->hasFocus());
        QTest::keyClick(tree, Qt::Key_F1);
        QVERIFY(frame->HelpWindow() != nullptr);
        QCOMPARE(frame->HelpWindow()->CurrentPage(), QStringLiteral("browsing.html"));
        frame->Action(Cmd::kHelpIndex)->trigger();
        QCOMPARE(frame->HelpWindow()->CurrentPage(), QStringLiteral("index.html"));
        frame->Action(Cmd::kUsingHelp)->trigger();
        QCOMPARE(frame->HelpWindow()->CurrentPage(), QStringLiteral("using_help.html"));
        QVERIFY(frame->HelpWindow()->isVisible());

        // Shift+F1 asks "What's This?" of the next click.
        frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame.get()));
        frame->Action(Cmd::kContextHelp)->trigger();
        QVERIFY(QWhatsThis::inWhatsThisMode());
        QWhatsThis::leaveWhatsThisMode();
        QVERIFY(!tree->whatsThis().isEmpty());
    }

    // Help asked for from inside a modal dialog (as the macro dialogs' Help buttons do): a
    // window the user can make active and scroll, above the dialog and wholly on the screen,
    // still open, and the frame's again, once the dialog has gone.
    void helpFromAModalDialog() {
        auto frame = NewFrame(false);
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        bool active = false;
        int scrolled = 0;
        QRect placed;
        QWidget* owner = nullptr;
        CModalAnswer<QDialog> answer([&](QDialog* dialog) {
            frame->Action(Cmd::kHelpIndex)->trigger();
            CHelpWindow* help = frame->HelpWindow();
            owner = help->parentWidget();
            help->resize(300, 120); // the index is longer than that
            active = QTest::qWaitForWindowActive(help);
            auto* browser = help->findChild<QTextBrowser*>();
            browser->setFocus();
            QTest::keyClick(browser, Qt::Key_PageDown);
            scrolled = browser->verticalScrollBar()->value();
            placed = help->frameGeometry();
            dialog->accept();
        });
        QDialog dialog(frame.get());
        dialog.setModal(true);
        dialog.exec();
        QVERIFY(answer.Answered());
        QCOMPARE(owner, static_cast<QWidget*>(&dialog));
        QVERIFY(active);
        QVERIFY(scrolled > 0);
        QVERIFY(frame->screen()->availableGeometry().contains(placed));
        QVERIFY(frame->HelpWindow() != nullptr);
        QCOMPARE(frame->HelpWindow()->parentWidget(), static_cast<QWidget*>(frame.get()));
        QVERIFY(frame->HelpWindow()->isVisible());
        QCOMPARE(frame->HelpWindow()->CurrentPage(), QStringLiteral("index.html"));
    }

    void helpPagesLinkOnlyToPagesThatExist() {
        // Every page the help offers, and every page those link to, is in the program.
        QStringList pending{CHelpWindow::IndexPage()};
        QSet<QString> seen;
        while (!pending.isEmpty()) {
            const QString page = pending.takeFirst();
            if (seen.contains(page))
                continue;
            seen.insert(page);
            QVERIFY2(CHelpWindow::HasPage(page), qPrintable(page));
            QFile file(QStringLiteral(":/help/") + page);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString html = QString::fromUtf8(file.readAll());
            QVERIFY2(html.contains(QStringLiteral("<title>")), qPrintable(page));
            static const QRegularExpression link(QStringLiteral("href=\"([^\"#]+)[^\"]*\""));
            for (auto match = link.globalMatch(html); match.hasNext();) {
                const QString target = match.next().captured(1);
                if (!target.contains(QStringLiteral("://")) && !target.startsWith("mailto:"))
                    pending << target;
            }
        }
        QVERIFY(seen.size() > 5);
        QVERIFY(seen.contains(CHelpWindow::UsingHelpPage()));
    }

    void aboutBox() {
        auto frame = NewFrame(false);
        frame->show();
        QString caption, version;
        CModalAnswer<QDialog> answer([&](QDialog* dialog) {
            caption = dialog->windowTitle();
            version = dialog->findChild<QLabel*>(QStringLiteral("version"))->text();
            dialog->accept();
        });
        frame->Action(Cmd::kAbout)->trigger();
        QVERIFY(answer.Answered());
        QCOMPARE(caption, QStringLiteral("About navlo "));
        QCOMPARE(version, QStringLiteral("Ostrello FTP Version 2.0.1"));
    }

    void panesAndNameEditing() {
        CFTP_Server server;
        server.Settings().address = "ftp.example.org";
        CFTP_FolderBase* pub = server.AddFolder("pub", 0);
        pub->AddFile("readme.txt");
        pub->SetDate(static_cast<CTime>(std::time(nullptr))); // listed today: no refresh due
        const std::string path = m_f->File("example.svr");
        QVERIFY(WriteServerFile(server, path, nullptr).ok());
        auto frame = NewFrame(false);
        frame->resize(800, 500);
        frame->show();
        frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame.get()));
        QVERIFY(frame->OpenDocument(path));
        auto* tree = frame->findChild<CnavloView*>();
        auto* list = frame->findChild<Cnavlov2*>();
        QTreeWidgetItem* pubItem = tree->topLevelItem(0)->child(0);
        QVERIFY(pubItem != nullptr);
        tree->expandItem(tree->topLevelItem(0));
        QVERIFY(!tree->visualItemRect(pubItem).isEmpty());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          tree->visualItemRect(pubItem).center());
        QTRY_COMPARE(list->Model().rowCount(), 1);

        // F6 and Shift+F6 move between the folder tree and the file list.
        tree->setFocus();
        QTRY_VERIFY(tree->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
        QTRY_VERIFY(list->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
        QTRY_VERIFY(QApplication::focusWidget() == tree);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, Qt::ShiftModifier);
        QTRY_VERIFY(list->isAncestorOf(QApplication::focusWidget()));

        // While a name is edited, in either view, Del belongs to the editor.
        QAction* remove = frame->Action(Cmd::kDelete);
        QCOMPARE(remove->shortcut(), QKeySequence(Qt::Key_Delete));
        auto* details = list->findChild<QTreeView*>();
        details->edit(list->Model().index(0, 0));
        QTRY_VERIFY(details->findChild<QLineEdit*>() != nullptr);
        QVERIFY(remove->shortcut().isEmpty());
        QTest::keyClick(details->findChild<QLineEdit*>(), Qt::Key_Escape);
        QCOMPARE(remove->shortcut(), QKeySequence(Qt::Key_Delete));

        tree->editItem(pubItem, 0);
        QTRY_VERIFY(tree->findChild<QLineEdit*>() != nullptr);
        QVERIFY(remove->shortcut().isEmpty());
        QLineEdit* editor = tree->findChild<QLineEdit*>();
        editor->setText(QStringLiteral("pu"));
        editor->setCursorPosition(1);
        QTest::keyClick(editor, Qt::Key_Delete); // edits the text, deletes nothing on the server
        QCOMPARE(editor->text(), QStringLiteral("p"));
        QTest::keyClick(editor, Qt::Key_Escape);
        QCOMPARE(remove->shortcut(), QKeySequence(Qt::Key_Delete));
        QVERIFY(frame->Document().GetServer()->HasFolder("pub"));
    }

    // What a person does with the mouse, the keys and the menus, against a real server: connect,
    // browse, refresh, retrieve, send, make, rename and delete. Every dialog is answered as a
    // person would answer it.
    void aSessionWithTheMouseAndMenus() {
        if (const std::string why = CPyftpdlibServer::Unavailable(); !why.empty())
            QSKIP(why.c_str());
        CPyftpdlibServer server;
        server.PutFile("/pub/readme.txt", "Read me first\n");
        server.PutFile("/pub/old.txt", "old name\n");
        server.PutFolder("/pub/docs");
        NavloSettings settings = Settings();
        settings.useDefaultPort = false;
        settings.usePort = server.Port();
        ApplySettings(settings);
        const std::string upload = m_f->File("Upload.TXT");
        std::ofstream(upload) << "sent by the test\n";

        auto frame = std::make_unique<CMainFrame>(
            CMainFrame::Options{false, false, &m_f->Profile(), &m_f->Credentials()});
        frame->resize(900, 560);
        frame->show();
        frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame.get()));
        frame->StartComms();
        CnavloDoc& doc = frame->Document();
        auto* tree = frame->findChild<CnavloView*>();
        auto* list = frame->findChild<Cnavlov2*>();
        auto* details = list->findChild<QTreeView*>();
        const auto idle = [&] { return frame->Status().IsCommsIdle(); };
        const auto row = [&](const char* name) { return CFrameFixture::RowOf(list, name); };
        const auto click = &CFrameFixture::Click;
        const auto currentName = [&] { return CFrameFixture::CurrentName(doc); };
        const auto itemNamed = &CFrameFixture::ChildNamed;

        // Server > New Connection: the address and the folder to start in.
        {
            CModalAnswer<CNewServerDialog> answer([](CNewServerDialog* dialog) {
                dialog->findChild<QLineEdit*>(QStringLiteral("address"))
                    ->setText(QStringLiteral("127.0.0.1"));
                dialog->findChild<QLineEdit*>(QStringLiteral("rootDirectory"))
                    ->setText(QStringLiteral("/pub"));
                dialog->findChild<QPushButton*>(QStringLiteral("connect"))->click();
            });
            frame->Action(Cmd::kNewConnection)->trigger();
            QVERIFY(answer.Answered());
        }
        QTRY_VERIFY_WITH_TIMEOUT(doc.GetCurrentFolder() != nullptr &&
                                     doc.GetCurrentFolder()->GetDate() != kUnknownTime && idle(),
                                 20000);
        QTRY_COMPARE(list->Model().rowCount(), 2);
        QTreeWidgetItem* pubItem = tree->currentItem();
        QVERIFY(pubItem != nullptr && pubItem->text(0) == QStringLiteral("pub"));

        // A click on a folder never listed lists it; a click back shows the first again.
        QTreeWidgetItem* docsItem = itemNamed(pubItem, "docs");
        QVERIFY(docsItem != nullptr);
        click(tree, docsItem);
        QTRY_VERIFY_WITH_TIMEOUT(currentName() == "docs" &&
                                     doc.GetCurrentFolder()->GetDate() != kUnknownTime && idle(),
                                 20000);
        QTRY_COMPARE(list->Model().rowCount(), 0);
        click(tree, pubItem);
        QTRY_COMPARE(list->Model().rowCount(), 2);

        // Folder > Refresh sees a file that came meanwhile.
        server.PutFile("/pub/new.txt", "new\n");
        QTRY_VERIFY(frame->Action(Cmd::kRefresh)->isEnabled());
        frame->Action(Cmd::kRefresh)->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(list->Model().rowCount() == 3 && idle(), 20000);

        // File > Retrieve: the selected file comes to the download folder.
        details->setFocus();
        QTest::mouseClick(details->viewport(), Qt::LeftButton, {},
                          details->visualRect(list->Model().index(row("readme.txt"), 0)).center());
        QTRY_VERIFY(
            frame->Action(Cmd::kRetrieve)->isEnabled()); // the tool bar follows the selection
        frame->Action(Cmd::kRetrieve)->trigger();
        const std::string downloaded = settings.downloadDirectory + "/readme.txt";
        QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(downloaded) && idle(), 20000);
        QCOMPARE(server.ReadFile("/pub/readme.txt"), std::string("Read me first\n"));

        // File > Send: a local file chosen in the file dialog goes up, its name as it is.
        {
            CModalAnswer<QFileDialog> answer([&](QFileDialog* dialog) {
                dialog->selectFile(QString::fromStdString(upload));
                QMetaObject::invokeMethod(dialog, "accept"); // as the Open button does
            });
            QTRY_VERIFY(frame->Action(Cmd::kSend)->isEnabled());
            frame->Action(Cmd::kSend)->trigger();
            QVERIFY(answer.Answered());
        }
        frame->activateWindow(); // the desktop gives the window back when the dialog goes
        QVERIFY(QTest::qWaitForWindowActive(frame.get()));
        QTRY_VERIFY_WITH_TIMEOUT(server.Exists("/pub/Upload.TXT") && idle(), 20000);
        QCOMPARE(server.ReadFile("/pub/Upload.TXT"), std::string("sent by the test\n"));
        QTRY_VERIFY(row("Upload.TXT") >= 0);

        // Folder > New Folder: the name is typed into the tree.
        QTRY_VERIFY(frame->Action(Cmd::kNewFolder)->isEnabled());
        frame->Action(Cmd::kNewFolder)->trigger();
        QLineEdit* folderName = nullptr;
        QTRY_VERIFY((folderName = tree->findChild<QLineEdit*>()) != nullptr);
        folderName->selectAll();
        QTest::keyClicks(folderName, QStringLiteral("made"));
        QTest::keyClick(folderName, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(server.Exists("/pub/made") && idle(), 20000);

        // Renaming a file in place.
        const QModelIndex old = list->Model().index(row("old.txt"), 0);
        details->setCurrentIndex(old);
        details->edit(old);
        QLineEdit* fileName = nullptr;
        QTRY_VERIFY((fileName = details->findChild<QLineEdit*>()) != nullptr);
        fileName->selectAll();
        QTest::keyClicks(fileName, QStringLiteral("renamed.txt"));
        QTest::keyClick(fileName, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(server.Exists("/pub/renamed.txt") && idle(), 20000);
        QVERIFY(!server.Exists("/pub/old.txt"));
        QTRY_VERIFY(row("renamed.txt") >= 0);

        // Del in the file list asks, and on OK deletes the selected file on the server; Cancel
        // deletes nothing.
        details->setFocus();
        QTest::mouseClick(details->viewport(), Qt::LeftButton, {},
                          details->visualRect(list->Model().index(row("renamed.txt"), 0)).center());
        {
            QString asked;
            CModalAnswer<CMessageDialog> cancel([&](CMessageDialog* dialog) {
                asked = dialog->findChild<QLabel*>(QStringLiteral("message"))->text();
                dialog->findChild<QPushButton*>(QStringLiteral("cancel"))->click();
            });
            QTest::keyClick(details, Qt::Key_Delete);
            QTRY_VERIFY(cancel.Answered());
            QCOMPARE(asked, QStringLiteral("Delete renamed.txt from the server?"));
        }
        QVERIFY(idle());
        QVERIFY(server.Exists("/pub/renamed.txt"));
        frame->activateWindow(); // the desktop gives the window back when the dialog goes
        QVERIFY(QTest::qWaitForWindowActive(frame.get()));
        details->setFocus();
        CModalAnswer<CMessageDialog> deleteIt([](CMessageDialog* dialog) {
            dialog->findChild<QPushButton*>(QStringLiteral("ok"))->click();
        });
        QTest::keyClick(details, Qt::Key_Delete);
        QTRY_VERIFY(deleteIt.Answered());
        QTRY_VERIFY_WITH_TIMEOUT(!server.Exists("/pub/renamed.txt") && idle(), 20000);
        QTRY_VERIFY(row("renamed.txt") < 0);

        // Folder > Delete Folder removes the folder selected in the tree.
        QTreeWidgetItem* madeItem = nullptr;
        QTRY_VERIFY((madeItem = itemNamed(pubItem, "made")) != nullptr);
        click(tree, madeItem);
        // Listed, not only asked for: an idle engine may not have taken the request yet.
        QTRY_VERIFY_WITH_TIMEOUT(currentName() == "made" &&
                                     doc.GetCurrentFolder()->GetDate() != kUnknownTime && idle(),
                                 20000);
        QTRY_VERIFY(frame->Action(Cmd::kDeleteFolder)->isEnabled());
        CModalAnswer<CMessageDialog> deleteFolder([](CMessageDialog* dialog) {
            dialog->findChild<QPushButton*>(QStringLiteral("ok"))->click();
        });
        frame->Action(Cmd::kDeleteFolder)->trigger();
        QTRY_VERIFY(deleteFolder.Answered());
        QTRY_VERIFY_WITH_TIMEOUT(!server.Exists("/pub/made") && idle(), 20000);
        QTRY_VERIFY(itemNamed(pubItem, "made") == nullptr);
        QCOMPARE(currentName(), std::string("pub"));
    }

    // The view modes are one choice; Ctrl+Q quits; the bar under the top row moves both
    // columns' top panes together.
    void viewModesKeysAndTheTopRow() {
        auto frame = NewFrame(false);
        frame->resize(900, 560);
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        frame->Action(Cmd::kSmallIcons)->trigger(); // Small Icons
        QTRY_VERIFY(frame->Action(Cmd::kSmallIcons)->isChecked());
        for (unsigned other : {Cmd::kLargeIcons, Cmd::kList, Cmd::kDetails})
            QVERIFY(!frame->Action(other)->isChecked());
        QVERIFY(frame->Action(Cmd::kSmallIcons)->actionGroup()->isExclusive());
        QCOMPARE(frame->Action(Cmd::kExit)->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));

        QList<QSplitter*> columns;
        for (QSplitter* splitter : frame->findChildren<QSplitter*>())
            if (splitter->orientation() == Qt::Vertical)
                columns << splitter;
        QCOMPARE(columns.size(), 2);
        QSplitterHandle* bar = columns[1]->handle(1);
        QVERIFY(bar->isEnabled());
        const int before = columns[0]->sizes().value(0);
        const QPoint start = bar->rect().center();
        QTest::mousePress(bar, Qt::LeftButton, {}, start);
        QTest::mouseMove(bar, start + QPoint(0, 60));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, start + QPoint(0, 60));
        QTRY_VERIFY(columns[1]->sizes().value(0) > before);
        QTRY_COMPARE(columns[0]->sizes().value(0), columns[1]->sizes().value(0));
    }

    void positionIsRemembered() {
        {
            // First start: two thirds of the screen, in its middle, at least 620 x 460.
            auto frame = NewFrame(false);
            const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
            QCOMPARE(frame->geometry().size(), QSize(std::max(620, screen.width() * 2 / 3),
                                                     std::max(460, screen.height() * 2 / 3))
                                                   .boundedTo(screen.size()));
            QCOMPARE(frame->geometry().center(), screen.center());
            frame->show();
            QTRY_COMPARE(frame->findChild<QSplitter*>()->sizes().value(0),
                         std::max(206, frame->geometry().width() / 4));
            frame->setGeometry(40, 50, 700, 500);
            frame->close();
            // Kept in the window's profile.
            QCOMPARE(m_f->Profile().GetInt("Position", "cx", 0), 700);
        }
        {
            auto frame = NewFrame(false);
            QCOMPARE(frame->geometry(), QRect(40, 50, 700, 500));
            // Closed while maximised: the normal place stays what it was.
            frame->showMaximized();
            QTRY_VERIFY(frame->isMaximized());
            frame->close();
        }
        auto frame = NewFrame(false);
        QCOMPARE(frame->geometry(), QRect(40, 50, 700, 500));
    }

    // Quitting while a transfer runs asks first: No keeps the window and the transfer, Yes
    // quits. Unattended, nobody is asked.
    void quittingDuringATransferAsksFirst() {
        auto frame = m_f->NewFrame(false, false);
        frame->show();
        frame->Status().SetCommsStatus(COMMS_TRANSFERRING);
        {
            QString asked;
            CModalAnswer<QMessageBox> no([&](QMessageBox* box) {
                asked = box->text();
                box->button(QMessageBox::No)->click();
            });
            QVERIFY(!frame->close());
            QVERIFY(no.Answered());
            QVERIFY(asked.startsWith(QStringLiteral("A transfer is running.  Quit anyway?")));
        }
        QVERIFY(frame->isVisible());
        CModalAnswer<QMessageBox> yes(
            [](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
        QVERIFY(frame->close());
        QVERIFY(yes.Answered());

        auto unattended = m_f->NewFrame(false, true);
        unattended->show();
        unattended->Status().SetCommsStatus(COMMS_TRANSFERRING);
        QVERIFY(unattended->close());
    }

    void watchdogCancelsAWaitForAcknowledgement() {
        // A server that sends a listing and never confirms it: the listing may be cut short, so
        // the folder keeps what it had.
        CScriptedFtpServer server(
            LoggedInScript()
                .DataPort()
                .Expect("TYPE A")
                .Send("200 ok\r\n")
                .Expect("CWD")
                .Send("250 ok\r\n")
                .Expect("LIST")
                .Send("150 Here it comes\r\n")
                .AcceptPortAndSend("-rw-r--r-- 1 ftp ftp 5 Jan 1 2020 x.txt\r\n")
                .Hold());
        QCOMPARE(NewFrame(false)->WatchdogInterval(), Settings().timeoutSeconds * 1000);
        auto frame = std::make_unique<CMainFrame>(CMainFrame::Options{
            false, true, &m_f->Profile(), &m_f->Credentials(), /*acknowledgementWatchdogMs=*/1000});
        frame->show();
        frame->StartComms();
        QVERIFY(frame->Document().ConnectToUrl("ftp://127.0.0.1:" + std::to_string(server.Port()) +
                                               "/"));
        QTRY_VERIFY(frame->Status().GetCommsStatus() == COMMS_WAITING_ACK);
        QTRY_VERIFY(frame->WatchdogRunning());
        // The watchdog's cancel ends the wait; the watchdog stops with the state.
        QTRY_VERIFY_WITH_TIMEOUT(frame->Status().GetCommsStatus() != COMMS_WAITING_ACK, 5000);
        QTRY_VERIFY(!frame->WatchdogRunning());
        QTRY_VERIFY(frame->Status().GetCommsStatus() == COMMS_OFFLINE);
        QVERIFY(frame->Document().GetCurrentFolder() == nullptr ||
                !frame->Document().GetCurrentFolder()->HasFile("x.txt"));
    }

    void compactTransferWindow() {
        auto frame = NewFrame(true);
        frame->show();
        QVERIFY(frame->findChildren<QToolBar*>().isEmpty());
        const QList<QAction*> menus = frame->menuBar()->actions();
        QCOMPARE(menus.size(), 1);
        QCOMPARE(menus.last()->text(), QStringLiteral("&Stop!"));
        QCOMPARE(frame->minimumSize(), frame->maximumSize()); // it cannot be resized
        frame->Status().SetCommsStatus(COMMS_TRANSFERRING);
        frame->StartTransferDisplay({"/pub/tool-2.0.tar.gz", "/home/me/Downloads/tool-2.0.tar.gz"});
        frame->Status().SetProgress(768000, 1536000, 30);
        QTRY_VERIFY(menus.last()->isEnabled());
        // The window is wide enough for its whole text, and still cannot be resized.
        auto* pane = frame->findChild<CColumnHeader*>();
        QTRY_VERIFY(dynamic_cast<const CTransferInfoEntry*>(pane->CurrentEntry().get()));
        const auto* shown = dynamic_cast<const CTransferInfoEntry*>(pane->CurrentEntry().get());
        const int screenWidth = frame->screen()->availableGeometry().width();
        QTRY_VERIFY(pane->viewport()->width() >= shown->WholeWidth() ||
                    frame->width() == screenWidth);
        QVERIFY(frame->width() > 620);
        QCOMPARE(frame->minimumSize(), frame->maximumSize());
        QTest::qWait(0);
        Save(*frame, "compact_window.png");
    }
};

QTEST_MAIN(MainFrameTest)
#include "main_frame_test.moc"
