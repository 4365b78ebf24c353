// The main window recording a macro against a real server: the Macro menu's Start Recording,
// a retrieve and a refresh become steps, Stop stores them in the macro file, and navlo-tool
// shows them from there.

#include <QAction>
#include <QToolBar>
#include <QTreeView>
#include <QtTest>
#include <array>
#include <cstdio>
#include <filesystem>
#include <sys/wait.h>

#include "common/command_ids.h"
#include "shell/views/file_list_model.h"
#include "shell/views/navlov2.h"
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
};

QTEST_MAIN(MacroWindowTest)

#include "macro_window_test.moc"
