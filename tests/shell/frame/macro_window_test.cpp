// The main window recording a macro against a real server: the Macro menu's Start Recording,
// a retrieve and a refresh become steps, Stop stores them in the macro file, and navlo-tool
// shows them from there. And what becomes of a recording, and of the stored macro it goes on
// from, at each question that can end it: quitting, and the save offer of Restart and Resume.

#include <QAction>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QToolBar>
#include <QTreeView>
#include <QtTest>
#include <array>
#include <cstdio>
#include <filesystem>
#include <sys/wait.h>

#include "common/command_ids.h"
#include "macro/macro_file.h"
#include "macro/macro_steps.h"
#include "shell/dialogs/macros_dialog.h"
#include "shell/views/file_list_model.h"
#include "shell/views/navlov2.h"
#include "sitemap/ftp_server.h"
#include "sitemap/server_file.h"
#include "tests/shell/dialogs/modal_answer.h"
#include "tests/shell/frame/frame_fixture.h"
#include "tests/support/ftp_test_servers.h"

namespace {

// Returns what the command writes to standard output; its exit status is dropped, and a pipe that
// cannot be opened gives an empty string, so either failure shows up only when the caller misses
// the text it looks for.
std::string Run(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    std::array<char, 4096> buffer;
    // A block carries no terminating zero, so the count goes along with it: 5000 bytes of output
    // arrive as, say, 4096 and then 904, and a count of 0 ends the loop.
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        out.append(buffer.data(), n);
    ::pclose(pipe);
    return out;
}

// "Nightly" as the macro file holds it: its server step and one delete.
const std::vector<std::string> kNightly{"CMS_StartServer", "CMS_DeleteFile"};

std::vector<std::string> StepClasses(const CMacro& macro) {
    std::vector<std::string> classes;
    for (const auto& step : macro.Steps())
        classes.push_back(step->GetRuntimeClass().name);
    return classes;
}

// A window offering its questions, on a macro file that holds "Nightly" and a server file it
// has open, so that recording names that server in a start-server step of its own.
struct RecordingWindow {
    CFrameFixture fixture;
    CMacroCollection macros;
    const std::string macroFile = fixture.File("ostreftp.mcr");
    const std::string serverFile = fixture.File("site.svr");
    std::unique_ptr<CMainFrame> frame;

    explicit RecordingWindow(bool unattended = false) {
        CMacro nightly("Nightly");
        nightly.AddStep<CMS_StartServer>()->SetProperty(IDS_PROP_SERVER, "/elsewhere/a.svr");
        nightly.AddStep<CMS_DeleteFile>()->SetProperty(IDS_PROP_FILE_PATH, "/pub/old.zip");
        if (!WriteMacroFile(MacroRefs{&nightly}, macroFile).ok())
            qFatal("macro file not written");
        CFTP_Server server;
        server.Settings().address = "ftp.example.org";
        if (!WriteServerFile(server, serverFile, nullptr).ok())
            qFatal("server file not written");
        frame = std::make_unique<CMainFrame>(CMainFrame::Options{
            .unattended = unattended,
            .profile = &fixture.Profile(),
            .credentials = &fixture.Credentials(),
            .macros = &macros,
            .macroFile = macroFile,
        });
        macros.LoadMacros(macroFile, *frame);
        frame->show();
        if (!frame->OpenDocument(serverFile))
            qFatal("server file not opened");
    }

    bool Recording() const {
        return frame->findChild<QToolBar*>(QStringLiteral("recordingToolBar")) != nullptr;
    }
    // Recording and not paused, as the commands show it.
    bool Active() const {
        frame->UpdateCommands();
        return frame->Action(Cmd::kPauseRecording)->isEnabled();
    }
    // Resume Recording on "Nightly" in the Macros dialog.
    void Resume() {
        CModalAnswer<CMacrosDialog> resume([](CMacrosDialog* dialog) {
            auto* list = dialog->findChild<QListWidget*>(QStringLiteral("macros"));
            list->setCurrentItem(list->findItems(QStringLiteral("Nightly"), Qt::MatchExactly)[0]);
            dialog->findChild<QPushButton*>(QStringLiteral("resume"))->click();
        });
        frame->OnCommand(Cmd::kMacros);
        if (!resume.Answered())
            qFatal("no Macros dialog");
    }
    // The macros the file holds now, by name, as their step classes.
    std::map<std::string, std::vector<std::string>> OnDisk() const {
        MacroFileResult result;
        std::map<std::string, std::vector<std::string>> found;
        for (const auto& macro : ReadMacroFile(macroFile, result))
            found[macro->GetName()] = StepClasses(*macro);
        return found;
    }
    // The save at the end of the program, as it runs after the window has closed.
    void Finish() { macros.SaveMacros(macroFile, *frame); }
};

} // namespace

class MacroWindowTest : public QObject {
    Q_OBJECT

private slots:
    void RecordingARetrieveAndARefresh() {
        if (const std::string why = CPyftpdlibServer::Unavailable(); !why.empty())
            QSKIP(why.c_str());
        CFrameFixture fixture;
        CPyftpdlibServer server;
        server.PutFile("/pub/readme.txt", "Read me first\n");
        // Declared before the frame, which is handed its address: locals go in reverse order, so
        // the collection outlives the window.
        CMacroCollection macros;
        const std::string macroFile = fixture.File("navlo.mac");
        auto frame = std::make_unique<CMainFrame>(CMainFrame::Options{
            .profile = &fixture.Profile(),
            .credentials = &fixture.Credentials(),
            .macros = &macros,
            .macroFile = macroFile,
        });
        frame->resize(900, 560);
        frame->show();
        frame->StartComms();
        CnavloDoc& doc = frame->Document();
        const auto idle = [&] { return frame->Status().IsCommsIdle(); };
        QVERIFY(doc.ConnectToUrl("ftp://127.0.0.1:" + std::to_string(server.Port()) + "/pub/"));
        // A current folder alone is not enough: its date stays kUnknownTime until it has been
        // listed, and the engine must be idle again before recording begins.
        QTRY_VERIFY_WITH_TIMEOUT(doc.GetCurrentFolder() && idle() &&
                                     doc.GetCurrentFolder()->GetDate() != kUnknownTime,
                                 20000);
        const std::string serverFile = fixture.File("archive.svr");
        // The site map gets its file name before recording starts, since the first step of the
        // macro is expected to name this file as its server.
        QVERIFY(doc.SaveTo(serverFile));

        QAction* start = frame->Action(Cmd::kStartRecording);
        QCOMPARE(start->text(), QStringLiteral("&Start Recording"));
        QVERIFY(!frame->Action(Cmd::kPauseRecording)->isEnabled());
        // One action both starts and stops; its text tells which comes next, and the second
        // trigger below ends the recording.
        start->trigger();
        QCOMPARE(start->text(), QStringLiteral("&Stop Recording"));
        auto* bar = frame->findChild<QToolBar*>(QStringLiteral("recordingToolBar"));
        QVERIFY(bar != nullptr);
        QCOMPARE(bar->actions().size(), 5);
        QVERIFY(frame->Action(Cmd::kPauseRecording)->isEnabled());

        auto* list = frame->findChild<Cnavlov2*>();
        QTRY_VERIFY(CFrameFixture::RowOf(list, "readme.txt") >= 0);
        const int row = CFrameFixture::RowOf(list, "readme.txt");
        QTreeView* details = list->DetailsView();
        QTest::mouseClick(details->viewport(), Qt::LeftButton, {},
                          details->visualRect(list->Model().index(row, 0)).center());
        // Retrieve works on the selection, so the click must have taken effect before the command
        // is given.
        QTRY_COMPARE(list->SelectedFiles().size(), std::size_t(1));
        frame->OnCommand(Cmd::kRetrieve);
        frame->OnCommand(Cmd::kRefresh);
        // While recording the commands do not act: nothing was fetched.
        QVERIFY(idle());
        QVERIFY(!std::filesystem::exists(fixture.File("Downloads/readme.txt")));

        start->trigger(); // Stop Recording: stored and saved
        QTRY_VERIFY(frame->findChild<QToolBar*>(QStringLiteral("recordingToolBar")) == nullptr);
        QCOMPARE(macros.Macros().size(), std::size_t(1));
        // A separate process reads the file, so the steps must have reached the disk and not just
        // the collection in memory. The quotes keep a path with spaces as one shell argument.
        const std::string dump = Run(std::string(NAVLO_TOOL) + " dump-macros '" + macroFile + "'");
        QVERIFY2(dump.find("Untitled Macro 1\tCMS_StartServer\tServer=" + serverFile) !=
                     std::string::npos,
                 dump.c_str());
        QVERIFY2(dump.find("\tCMS_RetrieveFile\t") != std::string::npos, dump.c_str());
        // The step holds the full server path, folder and name joined, though only the row
        // readme.txt was selected.
        QVERIFY2(dump.find("File Path=/pub/readme.txt") != std::string::npos, dump.c_str());
        QVERIFY2(dump.find("\tCMS_RefreshFolder\t") != std::string::npos, dump.c_str());
        QVERIFY2(dump.find("Refresh Folder=/pub/") != std::string::npos, dump.c_str());
    }

    void QuittingWhileRecordingAsks_data() {
        QTest::addColumn<bool>("resumed");
        QTest::addColumn<int>("answer");
        for (const bool resumed : {false, true}) {
            const char* what = resumed ? "resumed, " : "new, ";
            QTest::newRow((std::string(what) + "save").c_str())
                << resumed << int(QMessageBox::Save);
            QTest::newRow((std::string(what) + "discard").c_str())
                << resumed << int(QMessageBox::Discard);
            QTest::newRow((std::string(what) + "cancel").c_str())
                << resumed << int(QMessageBox::Cancel);
        }
    }

    void QuittingWhileRecordingAsks() {
        QFETCH(bool, resumed);
        QFETCH(int, answer);
        RecordingWindow w;
        if (resumed)
            w.Resume();
        else
            w.frame->Action(Cmd::kStartRecording)->trigger();
        QVERIFY(w.Recording() && w.Active());
        const std::string name = resumed ? "Nightly" : "Untitled Macro 1";

        QString asked;
        CModalAnswer<QMessageBox> question([&](QMessageBox* box) {
            asked = box->text();
            box->button(QMessageBox::StandardButton(answer))->click();
        });
        const bool closed = w.frame->close();
        QVERIFY(question.Answered());
        QCOMPARE(asked, QString::fromStdString("The macro " + name +
                                               " is still being recorded.  Save it before "
                                               "quitting?"));
        if (answer == QMessageBox::Cancel) {
            // Not quitting: the window stays and goes on recording.
            QVERIFY(!closed);
            QVERIFY(w.frame->isVisible());
            QVERIFY(w.Recording() && w.Active());
            QVERIFY(w.OnDisk() ==
                    (std::map<std::string, std::vector<std::string>>{{"Nightly", kNightly}}));
            return;
        }
        QVERIFY(closed);
        w.Finish();
        std::map<std::string, std::vector<std::string>> expected{{"Nightly", kNightly}};
        if (answer == QMessageBox::Save) // the recording's own step names the open server
            expected[name] = resumed ? std::vector<std::string>{"CMS_StartServer", "CMS_DeleteFile",
                                                                "CMS_StartServer"}
                                     : std::vector<std::string>{"CMS_StartServer"};
        QVERIFY(w.OnDisk() == expected);
        QCOMPARE(w.macros.Macros().size(), expected.size());
    }

    void QuittingUnattendedKeepsTheRecording() {
        RecordingWindow w(true);
        w.frame->Action(Cmd::kStartRecording)->trigger();
        QVERIFY(w.Recording());
        QVERIFY(w.frame->close());
        w.Finish();
        QVERIFY(w.OnDisk() ==
                (std::map<std::string, std::vector<std::string>>{
                    {"Nightly", kNightly}, {"Untitled Macro 1", {"CMS_StartServer"}}}));
    }

    void CancelAtASaveOfferGoesBack() {
        RecordingWindow w;
        const auto cancelSave = [] {
            return std::make_unique<CModalAnswer<QMessageBox>>(
                [](QMessageBox* box) { box->button(QMessageBox::Cancel)->click(); });
        };
        // Resume with a changed site map: Cancel in its save offer, and Nightly stays stored.
        w.frame->Document().SetModifiedFlag();
        {
            auto cancel = cancelSave();
            w.Resume();
            QVERIFY(cancel->Answered());
        }
        QVERIFY(!w.Recording());
        QCOMPARE(w.macros.Macros().size(), std::size_t(1));
        QVERIFY(w.macros.Find("Nightly") != nullptr);
        QVERIFY(StepClasses(*w.macros.Find("Nightly")) == kNightly);

        w.frame->Document().SetModifiedFlag(false);
        w.Resume();
        QVERIFY(w.Recording() && w.Active());
        w.frame->Action(Cmd::kPauseRecording)->trigger();
        QVERIFY(!w.Active());
        // Restart with a changed site map: Cancel in its save offer leaves recording paused.
        w.frame->Document().SetModifiedFlag();
        w.frame->UpdateCommands();
        {
            auto cancel = cancelSave();
            w.frame->Action(Cmd::kRestartRecording)->trigger();
            QVERIFY(cancel->Answered());
        }
        QVERIFY(w.Recording());
        QVERIFY(!w.Active());
        QVERIFY(w.macros.Find("Nightly") == nullptr); // still out, being recorded

        // Quitting and discarding then loses only what came since the resume.
        w.frame->Document().SetModifiedFlag(false);
        CModalAnswer<QMessageBox> discard(
            [](QMessageBox* box) { box->button(QMessageBox::Discard)->click(); });
        QVERIFY(w.frame->close());
        QVERIFY(discard.Answered());
        QVERIFY(w.macros.Find("Nightly") != nullptr);
        QVERIFY(StepClasses(*w.macros.Find("Nightly")) == kNightly);
        w.Finish();
        QVERIFY(w.OnDisk() ==
                (std::map<std::string, std::vector<std::string>>{{"Nightly", kNightly}}));
    }
};

QTEST_MAIN(MacroWindowTest)

#include "macro_window_test.moc"
