// Drags out of the file list through the real platform drag: an X server of the test's own
// (Xvfb with openbox), the mouse driven by xdotool (press on a row, move over a window of
// another process, release), navlo connected to a real FTP server. The drop targets are a Qt
// program of ours (tests/shell/frame/drop_target_helper.cpp) and a real file manager; what
// arrives is compared byte for byte with the server's file.

#include <QAbstractItemView>
#include <QDrag>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QtTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/engine_status.h"
#include "shell/views/file_list_model.h"
#include "shell/views/navlov2.h"
#include "sitemap/ftp_directory.h"
#include "sitemap/ftp_server.h"
#include "tests/shell/frame/frame_fixture.h"
#include "tests/support/ftp_test_servers.h"
#include "tests/support/temp_dir.h"
#include "tests/support/x_session.h"

namespace {

CXSession* g_session = nullptr;

// Where the file manager, placed by StartFileManager, shows the first file of its folder, and
// a free place in its folder view.
const QPoint kFirstIcon(857, 158);
const QPoint kFolderView(1050, 290);

std::string Payload(std::size_t size, char salt) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251 + static_cast<unsigned char>(salt)) & 0xFF);
    return bytes;
}

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Compared as a size and a few words rather than megabytes of text in a failure message.
QString Summary(const std::string& bytes) {
    return QStringLiteral("%1 bytes, hash %2")
        .arg(bytes.size())
        .arg(QString::fromLatin1(
            QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha1)
                .toHex()));
}

struct ServedFile {
    const char* name;
    std::size_t size;
};

// What every test finds in /pub: a small file, one of several megabytes, a name ending in a
// blank, and one with a blank and a "%" inside.
const ServedFile kFiles[] = {
    {"small.bin", 70000},
    {"big.bin", 6 * 1024 * 1024 + 123},
    {"trailing ", 4321},
    {"a b%41.txt", 99},
};

std::string Contents(const char* name) {
    for (const ServedFile& file : kFiles)
        if (std::string(name) == file.name)
            return Payload(file.size, name[0]);
    return {};
}

} // namespace

class DragOutX11Test : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<CFrameFixture> m_f;
    std::unique_ptr<CPyftpdlibServer> m_server;
    std::unique_ptr<CMainFrame> m_frame;

    bool Idle() const { return m_frame->Status().IsCommsIdle(); }
    CnavloDoc& Doc() { return m_frame->Document(); }
    Cnavlov2* List() const { return m_frame->findChild<Cnavlov2*>(); }

    // The window on the left of the screen, showing the server's /pub, listed.
    void Connect() {
        m_frame = m_f->NewFrame(false);
        m_frame->setGeometry(10, 30, 620, 560);
        m_frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
        m_frame->StartComms();
        QVERIFY(
            Doc().ConnectToUrl("ftp://127.0.0.1:" + std::to_string(m_server->Port()) + "/pub/"));
        QTRY_VERIFY_WITH_TIMEOUT(Doc().GetCurrentFolder() != nullptr &&
                                     Doc().GetCurrentFolder()->GetDate() != kUnknownTime &&
                                     Idle() && List()->Model().rowCount() >= 4,
                                 20000);
    }

    // Selects the rows of `names` in the file list and gives the screen point of the first.
    QPoint SelectRows(const std::vector<const char*>& names) {
        QAbstractItemView* view = List()->CurrentView();
        view->selectionModel()->clearSelection();
        QPoint first;
        for (const char* name : names) {
            CFTP_FileBase* file = Doc().GetCurrentFolder()->FindFile(name);
            const int row = file ? List()->Model().RowOf(file) : -1;
            if (row < 0)
                return {};
            const QModelIndex index = List()->Model().index(row, 0);
            view->selectionModel()->select(index,
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
            view->scrollTo(index);
            if (first.isNull())
                first = view->viewport()->mapToGlobal(view->visualRect(index).center());
        }
        return first;
    }

    // Presses the mouse at `from`, moves it over `to` in steps and lets go there, as a person
    // does; returns once xdotool has done so (the drag runs in this process meanwhile).
    bool DragWithMouse(QPoint from, QPoint to) {
        QProcess xdotool;
        const QString x = QString::number(from.x()), y = QString::number(from.y());
        QStringList args{QStringLiteral("mousemove"),
                         x,
                         y,
                         QStringLiteral("sleep"),
                         QStringLiteral("0.3"),
                         QStringLiteral("mousedown"),
                         QStringLiteral("1")};
        // Past the drag distance first, then to the target in steps, resting over it so that
        // the target has seen the drag before the drop.
        const int steps = 8;
        for (int i = 0; i <= steps; ++i) {
            const QPoint at = from + QPoint(12, 12) + (to - from - QPoint(12, 12)) * i / steps;
            args << QStringLiteral("sleep") << QStringLiteral("0.1") << QStringLiteral("mousemove")
                 << QString::number(at.x()) << QString::number(at.y());
        }
        args << QStringLiteral("sleep") << QStringLiteral("0.5") << QStringLiteral("mousemove")
             << QString::number(to.x() + 3) << QString::number(to.y() + 3)
             << QStringLiteral("sleep") << QStringLiteral("0.5") << QStringLiteral("mouseup")
             << QStringLiteral("1");
        xdotool.start(QStringLiteral("xdotool"), args);
        if (!xdotool.waitForStarted())
            return false;
        // Events are handled meanwhile: the drag's own loop runs inside this wait.
        if (!QTest::qWaitFor([&] { return xdotool.state() == QProcess::NotRunning; }, 30000))
            return false;
        return xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
    }

    // Saves what the screen shows, for a failing test.
    void Screenshot(const char* name) {
        const QString dir = QStringLiteral(SCREENSHOT_DIR);
        QDir().mkpath(dir);
        QProcess::execute(QStringLiteral("import"),
                          {QStringLiteral("-window"), QStringLiteral("root"),
                           dir + "/drag_out_" + name + ".png"});
    }

    // Our own drop target, started and shown: its centre on the screen.
    // `extra`: a file for it to drag out, or "--xds=URI" (drop_target_helper.cpp).
    QPoint StartHelper(std::unique_ptr<CChildProgram>& helper, const CTempDir& out,
                       const std::string& extra = {}) {
        std::vector<std::string> argv{DROP_TARGET_HELPER, out.Path().string()};
        if (!extra.empty())
            argv.push_back(extra);
        helper = std::make_unique<CChildProgram>(
            argv,
            std::vector<std::string>{"DISPLAY=" + g_session->Display(), "QT_QPA_PLATFORM=xcb"});
        const std::filesystem::path ready = out.Path() / "ready";
        if (!QTest::qWaitFor([&] { return std::filesystem::exists(ready); }, 20000))
            return {};
        int x = 0, y = 0;
        std::ifstream(ready) >> x >> y;
        return {x, y};
    }

    // A file manager from the distribution showing `folder`, its window right of navlo's: a
    // point in its folder view, or null when it did not come up.
    QPoint StartFileManager(std::unique_ptr<CChildProgram>& manager, const CTempDir& home,
                            const std::filesystem::path& folder) {
        const std::string program = CXSession::FindProgram("pcmanfm");
        if (program.empty())
            return {};
        const std::string root = home.Path().string();
        manager = std::make_unique<CChildProgram>(
            std::vector<std::string>{program, "--no-desktop", folder.string()},
            std::vector<std::string>{"DISPLAY=" + g_session->Display(), "HOME=" + root,
                                     "XDG_CONFIG_HOME=" + root + "/config",
                                     "XDG_CACHE_HOME=" + root + "/cache",
                                     "XDG_DATA_HOME=" + root + "/data", "XDG_RUNTIME_DIR=" + root,
                                     "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus"});
        const QString pid = QString::number(manager->Pid());
        QString window;
        (void)QTest::qWaitFor(
            [&] {
                QProcess search;
                search.start(QStringLiteral("xdotool"),
                             {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                              QStringLiteral("--pid"), pid});
                search.waitForFinished(5000);
                window = QString::fromLatin1(search.readAllStandardOutput()).section('\n', 0, 0);
                return !window.isEmpty();
            },
            20000);
        if (window.isEmpty())
            return {};
        QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("windowmove"), QStringLiteral("--sync"), window,
                           QStringLiteral("650"), QStringLiteral("40"),
                           QStringLiteral("windowsize"), QStringLiteral("--sync"), window,
                           QStringLiteral("600"), QStringLiteral("500")});
        return kFolderView;
    }

private slots:
    void initTestCase() {
        if (!g_session->Unavailable().empty())
            QSKIP(g_session->Unavailable().c_str());
        if (const std::string why = CPyftpdlibServer::Unavailable(); !why.empty())
            QSKIP(why.c_str());
    }

    void init() {
        m_f = std::make_unique<CFrameFixture>();
        m_server = std::make_unique<CPyftpdlibServer>();
        for (const ServedFile& file : kFiles)
            m_server->PutFile(std::string("/pub/") + file.name, Contents(file.name));
    }

    void cleanup() {
        if (QTest::currentTestFailed())
            Screenshot(QTest::currentTestFunction());
        m_frame.reset();
        m_server.reset();
        m_f.reset();
    }

    // A Qt program takes the URLs of the drop: it gets local copies, fetched while it waits,
    // byte for byte the server's, names ending in a blank and holding "%" as they are.
    void qtTargetGetsFetchedCopies_data() {
        QTest::addColumn<QStringList>("names");
        QTest::newRow("small") << QStringList{"small.bin"};
        QTest::newRow("several megabytes") << QStringList{"big.bin"};
        QTest::newRow("trailing blank") << QStringList{"trailing "};
        QTest::newRow("two files") << QStringList{"a b%41.txt", "small.bin"};
    }
    void qtTargetGetsFetchedCopies() {
        QFETCH(QStringList, names);
        Connect();
        if (QTest::currentTestFailed())
            return;
        CTempDir out;
        std::unique_ptr<CChildProgram> helper;
        const QPoint target = StartHelper(helper, out);
        QVERIFY(!target.isNull());
        std::vector<std::string> keep;
        std::vector<const char*> rows;
        for (const QString& name : names)
            keep.push_back(name.toStdString());
        for (const std::string& name : keep)
            rows.push_back(name.c_str());
        const QPoint from = SelectRows(rows);
        QVERIFY(!from.isNull());
        QVERIFY(DragWithMouse(from, target));
        const std::filesystem::path received = out.Path() / "received";
        QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(received), 30000);
        for (const std::string& name : keep)
            QCOMPARE(Summary(ReadAll(out.Path() / "files" / name)),
                     Summary(Contents(name.c_str())));
    }

    // Direct save as a target may ask for it: the files go where it said (several into its
    // folder, by their own names) and it hears "S"; a folder that is not there gives "E", a
    // place on another machine "F" (the target is to take another type), and no file is made.
    void directSaveAnswers_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("place"); // OUT is the helper's folder
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("saved") << QStringList{"big.bin"} << "file://OUT/files/{name}"
                               << QByteArray("S");
        QTest::newRow("localhost")
            << QStringList{"trailing "} << "file://localhostOUT/files/{name}" << QByteArray("S");
        QTest::newRow("two files") << QStringList{"a b%41.txt", "small.bin"}
                                   << "file://OUT/files/{name}" << QByteArray("S");
        QTest::newRow("no such folder")
            << QStringList{"small.bin"} << "file://OUT/missing/{name}" << QByteArray("E");
        QTest::newRow("another machine")
            << QStringList{"small.bin"} << "file://elsewhere.invalidOUT/files/{name}"
            << QByteArray("F");
    }
    void directSaveAnswers() {
        QFETCH(QStringList, names);
        QFETCH(QString, place);
        QFETCH(QByteArray, answer);
        Connect();
        if (QTest::currentTestFailed())
            return;
        CTempDir out;
        std::unique_ptr<CChildProgram> helper;
        const QString uri = QString(place).replace(
            QStringLiteral("OUT"), QString::fromLatin1(QUrl::toPercentEncoding(
                                       QString::fromStdString(out.Path().string()), "/")));
        const QPoint target = StartHelper(helper, out, "--xds=" + uri.toStdString());
        QVERIFY(!target.isNull());
        std::vector<std::string> keep;
        std::vector<const char*> rows;
        for (const QString& name : names)
            keep.push_back(name.toStdString());
        for (const std::string& name : keep)
            rows.push_back(name.c_str());
        QVERIFY(DragWithMouse(SelectRows(rows), target));
        QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(out.Path() / "received"), 30000);
        QCOMPARE(QByteArray::fromStdString(ReadAll(out.Path() / "received")), answer + "\n");
        if (answer != "S") {
            QTRY_VERIFY_WITH_TIMEOUT(Idle(), 20000);
            QVERIFY(std::filesystem::is_empty(out.Path() / "files"));
            return;
        }
        for (const std::string& name : keep)
            QTRY_COMPARE_WITH_TIMEOUT(Summary(ReadAll(out.Path() / "files" / name)),
                                      Summary(Contents(name.c_str())), 60000);
    }

    // A local file dragged from another program (a Qt one, or the file manager) onto the file
    // list is sent under its own name; a drag out of the list afterwards still delivers its file.
    void dragOutAfterLocalFileDroppedIn_data() {
        QTest::addColumn<bool>("fromFileManager");
        QTest::newRow("from a Qt program") << false;
        QTest::newRow("from the file manager") << true;
    }
    void dragOutAfterLocalFileDroppedIn() {
        QFETCH(bool, fromFileManager);
        if (fromFileManager && CXSession::FindProgram("pcmanfm").empty())
            QSKIP("no file manager (pcmanfm) is installed");
        Connect();
        if (QTest::currentTestFailed())
            return;
        CTempDir out;
        const std::filesystem::path folder = out.Path() / "local";
        std::filesystem::create_directories(folder);
        std::ofstream((folder / "Sent.TXT").string(), std::ios::binary) << "sent from here\n";
        std::unique_ptr<CChildProgram> helper;
        std::unique_ptr<CChildProgram> manager;
        const QPoint helperCentre = StartHelper(
            helper, out, fromFileManager ? std::string() : (folder / "Sent.TXT").string());
        QVERIFY(!helperCentre.isNull());
        QPoint source = helperCentre;
        if (fromFileManager) {
            if (StartFileManager(manager, out, folder).isNull())
                QSKIP("the file manager did not come up on this display");
            source = kFirstIcon;
        }
        QAbstractItemView* view = List()->CurrentView();
        const QPoint listPoint = view->viewport()->mapToGlobal(
            QPoint(view->viewport()->width() / 2, view->viewport()->height() - 20));
        QVERIFY(DragWithMouse(source, listPoint));
        if (!QTest::qWaitFor([&] { return m_server->Exists("/pub/Sent.TXT") && Idle(); }, 20000))
            Screenshot("local_drop");
        QCOMPARE(QString::fromStdString(m_server->Exists("/pub/Sent.TXT")
                                            ? m_server->ReadFile("/pub/Sent.TXT")
                                            : std::string("<not sent>")),
                 QStringLiteral("sent from here\n"));
        if (fromFileManager) {
            // Back into the file manager, two files: fetched copies asked for while the pointer
            // is over it.
            const std::vector<const char*> names{"a b%41.txt", "small.bin"};
            QVERIFY(DragWithMouse(SelectRows(names), kFolderView));
            const auto arrived = [&] {
                for (const char* name : names)
                    if (ReadAll(folder / name) != Contents(name))
                        return false;
                return true;
            };
            if (!QTest::qWaitFor(arrived, 60000))
                Screenshot("after_local_drop");
            for (const char* name : names)
                QCOMPARE(Summary(ReadAll(folder / name)), Summary(Contents(name)));
            return;
        }
        const QPoint from = SelectRows({"small.bin"});
        QVERIFY(!from.isNull());
        QVERIFY(DragWithMouse(from, helperCentre));
        QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(out.Path() / "received"), 30000);
        QCOMPARE(Summary(ReadAll(out.Path() / "files" / "small.bin")),
                 Summary(Contents("small.bin")));
    }

    // A Qt drop target waits 5 s for its data and then gives up and says it has finished,
    // while navlo is still fetching the file for it inside the request. The drag and its data
    // stay until that request has ended, then go; the next drag works.
    void targetGivesUpWhileFetching() {
        // 70000 bytes at 7000 a second: the fetch outlasts the target's wait.
        PyftpdlibOptions slow;
        slow.maxRate = 7000;
        m_server = std::make_unique<CPyftpdlibServer>(slow);
        for (const ServedFile& file : kFiles)
            m_server->PutFile(std::string("/pub/") + file.name, Contents(file.name));
        Connect();
        if (QTest::currentTestFailed())
            return;
        CTempDir out;
        std::unique_ptr<CChildProgram> helper;
        const QPoint target = StartHelper(helper, out);
        QVERIFY(!target.isNull());
        QAbstractItemView* view = List()->CurrentView();
        QVERIFY(view->findChildren<QDrag*>().isEmpty());
        // The fetch is waited for inside the target's request, deeper down this very stack: what
        // stands when the target has given up is read by a timer, which runs in that wait.
        struct Seen {
            bool given = false; // the target gave up (it wrote what it got)
            bool idle = true;
            qsizetype drags = 0;
        } seen;
        const std::filesystem::path received = out.Path() / "received";
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            if (!seen.given && std::filesystem::exists(received))
                seen = {true, Idle(), view->findChildren<QDrag*>().size()};
        });
        watch.start(50);
        QVERIFY(DragWithMouse(SelectRows({"small.bin"}), target));
        QTRY_VERIFY_WITH_TIMEOUT(seen.given, 30000);
        // The target got nothing; the fetch went on then, and the drag with it.
        QVERIFY(!std::filesystem::exists(out.Path() / "files" / "small.bin"));
        QVERIFY(!seen.idle);
        QCOMPARE(seen.drags, 1);
        QTRY_VERIFY_WITH_TIMEOUT(Idle() && view->findChildren<QDrag*>().isEmpty(), 30000);
        watch.stop();

        std::filesystem::remove(out.Path() / "received");
        QVERIFY(DragWithMouse(SelectRows({"a b%41.txt"}), target));
        QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(out.Path() / "received"), 30000);
        QCOMPARE(Summary(ReadAll(out.Path() / "files" / "a b%41.txt")),
                 Summary(Contents("a b%41.txt")));
    }

    // A real file manager takes the drop: one file by direct save (it names the place, navlo
    // fetches there, whatever the size), several as fetched copies it moves in; either way the
    // folder ends with the server's bytes under the files' own names.
    void fileManagerGetsFiles_data() { qtTargetGetsFetchedCopies_data(); }
    void fileManagerGetsFiles() {
        QFETCH(QStringList, names);
        if (CXSession::FindProgram("pcmanfm").empty())
            QSKIP("no file manager (pcmanfm) is installed");
        Connect();
        if (QTest::currentTestFailed())
            return;
        CTempDir home;
        const std::filesystem::path folder = home.Path() / "dropped here";
        std::filesystem::create_directories(folder);
        std::unique_ptr<CChildProgram> manager;
        const QPoint target = StartFileManager(manager, home, folder);
        if (target.isNull())
            QSKIP("the file manager did not come up on this display");
        std::vector<std::string> keep;
        std::vector<const char*> rows;
        for (const QString& name : names)
            keep.push_back(name.toStdString());
        for (const std::string& name : keep)
            rows.push_back(name.c_str());
        const QPoint from = SelectRows(rows);
        QVERIFY(!from.isNull());
        QVERIFY(DragWithMouse(from, target));
        const auto arrived = [&] {
            for (const std::string& name : keep)
                if (ReadAll(folder / name) != Contents(name.c_str()))
                    return false;
            return true;
        };
        if (!QTest::qWaitFor(arrived, 60000))
            Screenshot("file_manager"); // while the file manager is still there
        for (const std::string& name : keep)
            QCOMPARE(Summary(ReadAll(folder / name)), Summary(Contents(name.c_str())));
    }
};

int main(int argc, char** argv) {
    CXSession session;
    g_session = &session;
    if (session.Unavailable().empty()) {
        ::setenv("DISPLAY", session.Display().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1); // every test skips, saying why
    }
    QApplication app(argc, argv);
    DragOutX11Test test;
    return QTest::qExec(&test, argc, argv);
}

#include "drag_out_x11_test.moc"
