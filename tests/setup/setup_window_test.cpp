// setup's wizard on the offscreen platform, with a private HOME and XDG folders: the pages and
// their checks, and a run through to Finish that installs from a real distribution folder.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "common/string_table.h"
#include "platform/qt/qsettings_profile.h"
#include "setup/program_group.h"
#include "setup/window/program_icon.h"
#include "setup/window/setup_window.h"
#include "tests/setup/distribution.h"

namespace fs = std::filesystem;

// Works the wizard window through its own buttons and boxes and checks the page number, the
// messages and the files that result. Each test builds its own Run, which holds a distribution, a
// settings profile and a window already shown, so the tests share no window or folders. Pages
// count from 0 to 5: welcome, licence, email, folder, group and ready. A click on Next at page 5
// starts the install, which goes on after the click returns, so the tests then wait for the
// Finished signal. Dialogs are replaced by callbacks, so nothing waits for a user.
class SetupWindowTest : public QObject {
    Q_OBJECT

    struct Run {
        // The order of these members matters. They are destroyed from the last to the first, so
        // the window goes while the profile, the message list and the distribution it was given
        // still exist. The callbacks hold the address of this Run, so it must stay where it was
        // built.
        CDistribution dist;
        // Texts the window would have shown, in order. Comparing the whole list also proves that
        // no other message came; last() checks just the newest.
        QStringList messages;
        std::unique_ptr<CQSettingsProfile> profile;
        std::unique_ptr<CSetupWindow> window;

        Run() {
            dist.WriteList();
            // What the group tree will offer: two folders under its root, and Tools one level
            // below Network.
            fs::create_directories(Applications() / "Network" / "Tools");
            fs::create_directories(Applications() / "Office");
            profile = std::make_unique<CQSettingsProfile>(Ini());
            // The window gets a bare pointer to the profile; Run keeps ownership. showMessage
            // records the text and returns at once, so a refused page leaves the test running.
            window = std::make_unique<CSetupWindow>(CSetupWindow::Options{
                .sourceFolder = dist.Folder().string(),
                .programsFolder = Applications().string(),
                .destination = dist.Beside("Ann's FTP").string(),
                .homeFolder = Home().string(),
                .iconPng = ProgramIconPng(),
                .profile = profile.get(),
                .showMessage = [this](QWidget*, const QString& text) { messages << text; },
                .chooseFolder =
                    [this](QWidget*, const QString&, const QString&) {
                        return QString::fromStdString(dist.Beside("Chosen Folder").string());
                    }});
            window->show();
        }
        // Its parent serves as the data folder, which is why a test looks for the icon under
        // "icons" beside this folder.
        fs::path Applications() const { return dist.Beside("applications"); }
        fs::path Home() const { return dist.Beside("home"); }
        QString Ini() const { return QString::fromStdString(dist.Beside("navlo.conf").string()); }
        // Looks a widget up by object name and type, at any depth below the window. findChild
        // gives null when nothing matches, so the names used in the tests must stay in step with
        // those the window sets.
        template <typename T> T* Find(const char* name) {
            return window->findChild<T*>(QLatin1String(name));
        }
        // The same button is Finish on the last page, so one more call there starts the install.
        // The click is delivered before the call returns, so the page number can be checked
        // straight after.
        void Next() { QTest::mouseClick(Find<QPushButton>("next"), Qt::LeftButton); }
        void Back() { QTest::mouseClick(Find<QPushButton>("back"), Qt::LeftButton); }
        // From the welcome page to the folder page, with the licence accepted.
        void ToFolderPage() {
            Next();
            Find<QCheckBox>("licenceAccept")->setChecked(true);
            Next();
            // The email page lets this through because its box starts with the placeholder as real
            // text and so is not empty.
            Next();
        }
    };

    // Expected wording comes from the program's own string table. Only a pointer is passed on, so
    // the string must end in a NUL.
    static QString Text(unsigned id) { return QString::fromUtf8(LoadString(id).data()); }

private slots:
    void PagesAndTheirChecks() {
        Run run;
        auto* back = run.Find<QPushButton>("back");
        auto* next = run.Find<QPushButton>("next");
        QCOMPARE(run.window->windowTitle(), Text(IDS_SETUP_CAPTION));
        QVERIFY(!back->isEnabled());
        QCOMPARE(next->text(), Text(IDS_SETUP_NEXT));
        // The result of save is not checked, so a picture that cannot be written does not fail the
        // test.
        run.window->grab().save(SCREENSHOT_DIR "/setup_0_welcome.png");

        run.Next();
        QCOMPARE(run.window->PageIndex(), 1);
        QVERIFY(back->isEnabled());
        QVERIFY(run.window->findChild<QWidget*>("licenceText")->isVisible());
        run.window->grab().save(SCREENSHOT_DIR "/setup_1_licence.png");
        run.Next(); // refused until the licence is accepted
        QCOMPARE(run.window->PageIndex(), 1);
        QCOMPARE(run.messages, QStringList{Text(IDS_SETUP_LICENCE_REFUSED)});
        run.Find<QCheckBox>("licenceAccept")->setChecked(true);
        run.Next();
        QCOMPARE(run.window->PageIndex(), 2);

        auto* email = run.Find<QLineEdit>("email");
        QCOMPARE(email->text(), Text(IDS_SETUP_EMAIL_PLACEHOLDER));
        email->clear();
        run.Next();
        QCOMPARE(run.window->PageIndex(), 2);
        QCOMPARE(run.messages.last(), Text(IDS_SETUP_EMAIL_MISSING));
        email->setText("ann@example.org");
        run.window->grab().save(SCREENSHOT_DIR "/setup_2_email.png");
        run.Next();

        auto* folder = run.Find<QLineEdit>("folder");
        QCOMPARE(folder->text().toStdString(), run.dist.Beside("Ann's FTP").string());
        // The click reaches chooseFolder, whose fixed answer replaces the default destination in
        // the box.
        QTest::mouseClick(run.Find<QPushButton>("browse"), Qt::LeftButton);
        QCOMPARE(folder->text().toStdString(), run.dist.Beside("Chosen Folder").string());
        folder->clear();
        run.Next();
        QCOMPARE(run.window->PageIndex(), 3);
        QCOMPARE(run.messages.last(), Text(IDS_SETUP_FOLDER_MISSING));
        folder->setText("/tmp/x");
        run.window->grab().save(SCREENSHOT_DIR "/setup_3_folder.png");
        run.Next();
        QCOMPARE(run.window->PageIndex(), 4);

        auto* tree = run.Find<QTreeWidget>("groupTree");
        QCOMPARE(tree->topLevelItemCount(), 1);
        QTreeWidgetItem* root = tree->topLevelItem(0);
        QCOMPARE(root->text(0), Text(IDS_SETUP_PROGRAMS));
        QVERIFY(root->isExpanded());
        QCOMPARE(root->childCount(), 2);
        // Other tests select child(0) and rely on it being Network, so a change of order in the
        // tree would break them too.
        QCOMPARE(root->child(0)->text(0), QStringLiteral("Network"));
        QCOMPARE(root->child(0)->child(0)->text(0), QStringLiteral("Tools"));
        QCOMPARE(run.Find<QLineEdit>("group")->text(), QStringLiteral("Ostrello FTP"));
        run.window->grab().save(SCREENSHOT_DIR "/setup_4_group.png");
        run.Next();
        QCOMPARE(run.window->PageIndex(), 5);
        QCOMPARE(next->text(), Text(IDS_SETUP_FINISH));
        // Passing the group page must leave no trace in the menu.
        QVERIFY2(!fs::exists(run.Applications() / "Ostrello FTP"), "the check's folder is gone");
        run.window->grab().save(SCREENSHOT_DIR "/setup_5_ready.png");

        run.Back();
        QCOMPARE(run.window->PageIndex(), 4);
        QCOMPARE(next->text(), Text(IDS_SETUP_NEXT));
        // Four steps from page 4 lead to page 0, where Back is disabled again.
        for (int i = 0; i < 4; ++i)
            run.Back();
        QCOMPARE(run.window->PageIndex(), 0);
        QVERIFY(!back->isEnabled());
        QCOMPARE(email->text(), QStringLiteral("ann@example.org")); // the boxes keep their text

        QSignalSpy finished(run.window.get(), &CSetupWindow::Finished);
        QTest::keyClick(run.window.get(), Qt::Key_Return); // Enter does nothing
        QCOMPARE(run.window->PageIndex(), 0);
        // Escape cancels at once: the signal and the hiding are checked without waiting for
        // events.
        QTest::keyClick(run.window.get(), Qt::Key_Escape);
        QCOMPARE(finished.count(), 1);
        QVERIFY(!run.window->isVisible());
        QVERIFY(!fs::exists("/tmp/x/navlo"));
    }

    void FolderBoxTakesHomeButNoRelativePath() {
        Run run;
        QSignalSpy finished(run.window.get(), &CSetupWindow::Finished);
        run.ToFolderPage();
        QCOMPARE(run.window->PageIndex(), 3);
        auto* folder = run.Find<QLineEdit>("folder");
        struct Refused {
            const char* text;
            unsigned message;
        };
        // A plain file where a parent folder should be: nothing can be created below it, whatever
        // rights the test runs with.
        WriteLocal(run.dist.Beside("a file"), "x");
        // Refused keeps bare pointers, so this string and readOnlyFolder must outlive the loop
        // below.
        const std::string throughFile = run.dist.Beside("a file").string() + "/FTP";
        CReadOnlyMount readOnly(run.dist.Beside("read-only"));
        const std::string readOnlyFolder = readOnly.Path().string() + "/FTP";
        // Spaces alone count as a missing folder, not as an incomplete path, and "~bob" is not
        // taken as a home folder.
        std::vector<Refused> refused = {{"Ostrello FTP", IDS_SETUP_FOLDER_NOT_FULL},
                                        {"./FTP", IDS_SETUP_FOLDER_NOT_FULL},
                                        {"~bob/FTP", IDS_SETUP_FOLDER_NOT_FULL},
                                        {"   ", IDS_SETUP_FOLDER_MISSING},
                                        {throughFile.c_str(), IDS_SETUP_FOLDER_NOT_WRITABLE}};
        // Where the mount cannot be made, the case is left out and the reason logged instead of
        // failing the test.
        if (readOnly.Mounted())
            refused.push_back({readOnlyFolder.c_str(), IDS_SETUP_FOLDER_NOT_WRITABLE});
        else
            qInfo("read-only folder not checked: %s", readOnly.Why().c_str());
        for (const auto& c : refused) {
            folder->setText(QString::fromUtf8(c.text));
            run.Next();
            QCOMPARE(run.window->PageIndex(), 3);
            QCOMPARE(run.messages.last(), Text(c.message));
        }
        folder->setText(QStringLiteral("~/Ann's FTP/"));
        run.Next();
        QCOMPARE(run.window->PageIndex(), 4);
        // From page 4 this goes to 5, then back to 4 and 3. The three calls after the check go to
        // 4, to 5 and then start the install.
        run.Next();
        run.Back();
        run.Back();
        QCOMPARE(folder->text(), QStringLiteral("~/Ann's FTP/")); // the box keeps what was typed
        run.Next();
        run.Next();
        run.Next(); // Finish

        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(run.messages.last(), Text(IDS_SETUP_COMPLETE));
        const fs::path installed = run.Home() / "Ann's FTP";
        QCOMPARE(ReadLocal(installed / "navlo"), CDistribution::Program());
        const std::string entry =
            ReadLocal(run.Applications() / "Ostrello FTP" / "Ostrello FTP.desktop");
        // The newlines around the text make it match a whole line, so a leftover "~" or closing
        // slash would fail.
        QVERIFY2(entry.find("\nPath=" + installed.string() + "\n") != std::string::npos,
                 entry.c_str());
    }

    void GroupThatIsNotOneFolderIsRefused() {
        Run run;
        run.ToFolderPage();
        run.Next();
        QCOMPARE(run.window->PageIndex(), 4);
        auto* group = run.Find<QLineEdit>("group");
        auto* tree = run.Find<QTreeWidget>("groupTree");
        // With Network selected, "../../.." would climb past the applications folder and out of
        // the folder that holds it.
        tree->setCurrentItem(tree->topLevelItem(0)->child(0)); // Network
        // A name of spaces is refused, whereas a truly empty one is accepted and means the
        // selected folder itself.
        for (const char* name : {"../../..", "a/b", "..", ".", "  "}) {
            group->setText(QString::fromUtf8(name));
            run.Next();
            QCOMPARE(run.window->PageIndex(), 4);
            QCOMPARE(run.messages.last(), Text(IDS_SETUP_GROUP_NAME_INVALID));
        }
        // Nothing was made while checking.
        QCOMPARE(ReadMenuFolders(run.dist.Beside("").string()).size(), 2u); // applications, dist
        QCOMPARE(ReadMenuFolders(run.Applications().string()).size(), 2u);
        QCOMPARE(ReadMenuFolders((run.Applications() / "Network").string()).size(), 1u);
        group->setText(QStringLiteral("ok group"));
        run.Next();
        QCOMPARE(run.window->PageIndex(), 5);
    }

    void FinishInstallsIntoTheSelectedFolder() {
        Run run;
        QSignalSpy finished(run.window.get(), &CSetupWindow::Finished);
        run.Next();
        run.Find<QCheckBox>("licenceAccept")->setChecked(true);
        run.Next();
        run.Find<QLineEdit>("email")->setText("ann@example.org");
        run.Next();
        const fs::path destination = run.dist.Beside("Ann's \"FTP\" Programs");
        run.Find<QLineEdit>("folder")->setText(QString::fromStdString(destination.string()));
        run.Next();
        // An empty group name: the shortcuts go into the selected folder itself.
        auto* tree = run.Find<QTreeWidget>("groupTree");
        // Tools, inside Network: the shortcuts are looked for there below.
        tree->setCurrentItem(tree->topLevelItem(0)->child(0)->child(0));
        run.Find<QLineEdit>("group")->clear();
        run.Next();
        run.Next(); // Finish

        QTRY_COMPARE(finished.count(), 1);
        // The first index picks the emission, the second its argument.
        QCOMPARE(finished.at(0).at(0).value<InstallResult>(), InstallResult::Completed);
        QCOMPARE(run.messages, QStringList{Text(IDS_SETUP_COMPLETE)});
        QCOMPARE(run.Find<QProgressBar>("gauge")->value(), 100);
        QVERIFY(!run.window->isVisible());
        QCOMPARE(ReadLocal(destination / "navlo"), CDistribution::Program());
        QCOMPARE(ReadLocal(destination / "Docs" / "Data File.bin"), CDistribution::Data());
        QCOMPARE(ReadLocal(destination / "notes.txt"), CDistribution::Notes());
        const fs::path tools = run.Applications() / "Network" / "Tools";
        for (const char* entry :
             {"Ostrello FTP.desktop", "Readme.desktop", "Maravex Home Page.desktop"})
            QCOMPARE(ValidateEntry(tools / entry), std::string());
        // The shortcut's icon, in the icon theme of the data folder that holds the menu.
        QImage icon;
        QVERIFY(icon.load(QString::fromStdString(
            run.dist.Beside("icons/hicolor/48x48/apps/ostrello-navlo.png").string())));
        QCOMPARE(icon.size(), QSize(48, 48));
        // Sync comes before the file is read through a separate QSettings, so that values still
        // held in memory are written out.
        run.profile->Sync();
        QSettings ini(run.Ini(), QSettings::IniFormat);
        QCOMPARE(ini.value("Connection/Email Address").toString(),
                 QStringLiteral("ann@example.org"));
        QCOMPARE(ini.value("Connection/Password Type").toInt(), 0);
    }

    // Cancel while a file is copied: the window keeps processing events during the copy, the
    // copy stops after the block it is writing, the file keeps its earlier copy, and the
    // message tells what was installed and what not. The file comes through a pipe that the
    // test feeds, so that it decides how far the copy gets.
    void CancelWhileCopying() {
        Run run;
        ::signal(SIGPIPE, SIG_IGN); // a copy that stops closes the pipe under the test's writes
        const fs::path pipePath = run.dist.Folder() / "pipe";
        QCOMPARE(::mkfifo(pipePath.c_str(), 0600), 0);
        // Replaces the list Run wrote. The pipe stands second of three, so when the copy stalls on
        // it one file is done and one has not been started.
        run.dist.WriteList("1 notes.txt notes.txt \\\r\n1 pipe Big File.bin \\\r\n"
                           "1 navlo_ navlo \\\r\n");
        const fs::path destination = run.dist.Beside("dest");
        fs::create_directories(destination);
        WriteLocal(destination / "Big File.bin", "earlier copy\n");

        QSignalSpy finished(run.window.get(), &CSetupWindow::Finished);
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start(1);
        run.ToFolderPage();
        run.Find<QLineEdit>("folder")->setText(QString::fromStdString(destination.string()));
        run.Next();
        run.Next();
        run.Next(); // Finish: the copy starts
        auto* cancel = run.Find<QPushButton>("cancel");
        QVERIFY(cancel->isEnabled());

        // The pipe opens for writing once the copy has opened it for reading. Should the test
        // fail half way, the pipe is closed so that the copy ends and the window can go.
        int pipe = -1;
        struct CWriteEnd {
            const fs::path& path;
            int& fd;
            ~CWriteEnd() {
                // A test that fails early may leave the copy waiting in its own open for a writer.
                // Opening and then closing this end lets it go on and find the end of the file.
                // The references let the destructor see a descriptor opened later.
                if (fd < 0)
                    fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
            }
        } writeEnd{pipePath, pipe};
        // Opened once: QTRY_VERIFY evaluates its condition again after it held.
        QTRY_VERIFY([&] {
            // Without a reader this open fails at once instead of blocking, which would freeze the
            // window's events on this thread. The descriptor stays non-blocking, and feed relies
            // on that.
            if (pipe < 0)
                pipe = ::open(pipePath.c_str(), O_WRONLY | O_NONBLOCK);
            return pipe >= 0;
        }());
        const std::string block(1 << 16, 'x');
        // Written while the window runs its events: the copy reads on a thread of its own.
        std::size_t written = 0;
        // The argument is the total to reach, not an amount to add. A full pipe makes write fail,
        // and the short wait then runs the window's events before the next try. After EPIPE,
        // written stays below the total.
        const auto feed = [&](std::size_t total) {
            while (written < total) {
                const ssize_t n =
                    ::write(pipe, block.data(), std::min(block.size(), total - written));
                if (n > 0)
                    written += static_cast<std::size_t>(n);
                else if (errno == EPIPE)
                    return; // the copy has stopped reading
                else
                    QTest::qWait(1);
            }
        };
        feed(4 * block.size());
        fs::path temp;
        // Four blocks of 65536 bytes were sent, 262144 in all; three of them, 196608, must have
        // reached the temporary file. The last may still be on its way.
        QTRY_VERIFY([&] {
            for (const auto& entry : fs::directory_iterator(destination))
                if (entry.path().filename().string().starts_with(".Big File.bin.setup-") &&
                    entry.file_size() >= 3 * block.size())
                    temp = entry.path();
            return !temp.empty();
        }());
        QCOMPARE(finished.count(), 0);
        // One of three files is done, and 100 / 3 gives 33.
        QTRY_COMPARE(run.Find<QProgressBar>("gauge")->value(), 33);
        // The copy waits for more of the file; the window meanwhile runs its timers.
        const int ticksBefore = ticks;
        QTRY_VERIFY(ticks > ticksBefore + 2);
        QCOMPARE(finished.count(), 0);

        // The click shows its effect immediately, but Finished must wait until the copy gets its
        // next block.
        QTest::mouseClick(cancel, Qt::LeftButton);
        QVERIFY(!cancel->isEnabled());
        QCOMPARE(run.Find<QLabel>("installing")->text(), Text(IDS_SETUP_CANCELLING));
        feed(written + block.size()); // the block the copy was waiting for
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).value<InstallResult>(), InstallResult::Cancelled);
        QCOMPARE(run.messages.size(), 1);
        // The lists use the installed names, not the source names. Big File.bin counts as not
        // installed although its earlier copy is still there.
        QCOMPARE(run.messages.last(), Text(IDS_SETUP_CANCELLED) +
                                          "\n\nInstalled:\n    notes.txt\nNot installed:\n"
                                          "    Big File.bin\n    navlo");
        QVERIFY(!run.window->isVisible());
        QCOMPARE(ReadLocal(destination / "Big File.bin"), std::string("earlier copy\n"));
        QCOMPARE(ReadLocal(destination / "notes.txt"), CDistribution::Notes());
        QVERIFY2(!fs::exists(temp), temp.c_str());
        QVERIFY(!fs::exists(destination / "navlo"));
        QVERIFY(!fs::exists(run.Applications() / "Ostrello FTP"));
        // Without Sync, a value not yet written out could make the missing address below look like
        // a pass.
        run.profile->Sync();
        QVERIFY(!QSettings(run.Ini(), QSettings::IniFormat).contains("Connection/Email Address"));
    }
};

// Supplies main with a QApplication and runs the private slots as tests. The class has Q_OBJECT in
// a .cpp file, so the moc output must be included after it.
QTEST_MAIN(SetupWindowTest)
#include "setup_window_test.moc"
