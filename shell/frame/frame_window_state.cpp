// The main window's place on the screen and its recent server files, kept in the profile.

#include "shell/frame/main_frame.h"

#include <QApplication>
#include <QFileDialog>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>

#include "platform/profile.h"
#include "shell/frame/frame_layout.h"
#include "shell/table_text.h"

namespace {

// CRecentFiles and CWindowPlacement use the same sections and keys, so a change to a name or to
// the limit here has to be made there as well, or the two would no longer read each other's
// values.
constexpr int kRecentFiles = 10;
constexpr const char* kRecentSection = "Recent File List";
constexpr const char* kPositionSection = "Position";

} // namespace

QRect CMainFrame::FirstStartGeometry() const {
    // About two thirds of the screen, in its middle; never smaller than the window was designed
    // for, nor larger than the screen.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no screen to ask, 1024 by 768 is assumed, which makes the first window 682 by 512.
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QSize size =
        QSize(std::max(620, available.width() * 2 / 3), std::max(460, available.height() * 2 / 3))
            .boundedTo(available.size());
    QRect place(QPoint(0, 0), size);
    place.moveCenter(available.center());
    return place;
}

void CMainFrame::RestorePosition() {
    const QRect first = FirstStartGeometry();
    // Without a profile the window opens where a first start puts it.
    auto saved = [this](const char* key, int defaultValue) {
        return m_options.profile ? m_options.profile->GetInt(kPositionSection, key, defaultValue)
                                 : defaultValue;
    };
    const int x = saved("x", first.x());
    const int y = saved("y", first.y());
    const int cx = saved("cx", first.width());
    const int cy = saved("cy", first.height());
    // The default depends on the width just read, not on the first-start width, so the tree column
    // suits the window that is about to open.
    const int split = saved("split", std::max(206, cx / 4));
    if (m_options.compactMode) {
        move(x + 10, y + 10);
        // Only the top row shows, and the window keeps its size.
        setFixedSize(cx, kTopRowHeight + menuBar()->sizeHint().height());
    } else {
        setGeometry(x, y, cx, cy);
    }
    // The second column is given at least 100, even if the stored split is as wide as the window;
    // the splitter then scales both to the room it has.
    m_columns->setSizes({split, std::max(cx - split, 100)});
}

void CMainFrame::SavePosition() {
    // The geometry of a window in one of these states is not its normal one, and the next start
    // would open an ordinary window with it.
    if (m_options.profile == nullptr || m_options.compactMode || isMinimized() || isMaximized() ||
        isFullScreen())
        return;
    IProfile& profile = *m_options.profile;
    // geometry() leaves out the window frame, as setGeometry in RestorePosition does. Storing
    // pos() instead would shift the window by the frame at every start.
    profile.WriteInt(kPositionSection, "x", geometry().x());
    profile.WriteInt(kPositionSection, "y", geometry().y());
    profile.WriteInt(kPositionSection, "cx", geometry().width());
    profile.WriteInt(kPositionSection, "cy", geometry().height());
    // value(0) gives 0 for a splitter without columns, where indexing would be out of range.
    profile.WriteInt(kPositionSection, "split", m_columns->sizes().value(0));
}

void CMainFrame::OpenServerFile() {
    const QString path = QFileDialog::getOpenFileName(
        this, QString(), QString::fromStdString(Settings().serverDirectory),
        TableText(IDS_TEMPLATE_FILTER));
    // A cancelled dialog returns an empty path, and the open document stays.
    if (!path.isEmpty())
        OpenDocument(path.toStdString());
}

// Opens the file and keeps the recent list in step with the result: success moves the path to the
// top, failure takes it out. Both may rebuild the menu, so a click on a recent entry can end up
// replacing that entry.
bool CMainFrame::OpenDocument(const std::string& path) {
    const bool opened = m_doc->OnOpenDocument(path);
    if (opened)
        AddRecentFile(path);
    else
        RemoveRecentFile(path); // a file that no longer opens leaves the list
    return opened;
}

QStringList CMainFrame::RecentFiles() const {
    QStringList files;
    for (int i = 1; m_options.profile && i <= kRecentFiles; ++i) {
        const QString file = QString::fromStdString(
            m_options.profile->GetString(kRecentSection, "File" + std::to_string(i)));
        // Keys that are missing or empty are passed over, so the positions in the result need not
        // equal the stored numbers.
        if (!file.isEmpty())
            files << file;
    }
    return files;
}

void CMainFrame::StoreRecentFiles(const QStringList& files) {
    // Every key up to the limit is either written or removed, so nothing remains of a longer list
    // stored before.
    for (int i = 1; m_options.profile && i <= kRecentFiles; ++i) {
        const std::string key = "File" + std::to_string(i);
        if (i <= files.size())
            m_options.profile->WriteString(kRecentSection, key, files[i - 1].toStdString());
        else
            m_options.profile->Remove(kRecentSection, key);
    }
    ShowRecentFiles();
}

void CMainFrame::AddRecentFile(const std::string& path) {
    QStringList files = RecentFiles();
    const QString file = QString::fromStdString(path);
    // Removed before it is put in front, so that a path appears once: adding C to A, B, C gives C,
    // A, B. The comparison is exact, and two spellings of one path count as two files.
    files.removeAll(file);
    files.prepend(file);
    while (files.size() > kRecentFiles)
        files.removeLast();
    StoreRecentFiles(files);
}

void CMainFrame::RemoveRecentFile(const std::string& path) {
    QStringList files = RecentFiles();
    // A path that was not in the list causes no write to the profile and no rebuild of the menu.
    if (files.removeAll(QString::fromStdString(path)) != 0)
        StoreRecentFiles(files);
}

void CMainFrame::ShowRecentFiles() {
    // Without the menu the list is still stored; only the display is skipped.
    if (m_serverMenu == nullptr)
        return;
    for (unsigned i = 0; i < kRecentFiles; ++i) {
        if (QAction* old = Action(Cmd::kRecentFileFirst + i)) {
            m_serverMenu->removeAction(old);
            m_actions.erase(Cmd::kRecentFileFirst + i);
            // The delete waits for the event loop, because this can run inside the triggered
            // signal of the same action, by way of OpenDocument and AddRecentFile.
            old->deleteLater();
        }
    }
    const QStringList files = RecentFiles();
    for (int i = 0; i < files.size(); ++i) {
        const unsigned id = Cmd::kRecentFileFirst + static_cast<unsigned>(i);
        auto* action = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(files[i]), m_serverMenu);
        action->setStatusTip(TableText(IDS_PROMPT_RECENT_FILE));
        // Each entry goes directly before the separator and so after those already inserted, which
        // keeps the newest on top.
        m_serverMenu->insertAction(m_recentSeparator, action);
        const QString file = files[i];
        connect(action, &QAction::triggered, this, [this, file] {
            // Checked at the click, with the first id standing for all recent entries. The save
            // question comes second, so it is not asked when opening is not possible, and
            // cancelling it leaves the document open.
            if (m_doc->IsCommandEnabled(Cmd::kRecentFileFirst) && SaveModified())
                OpenDocument(file.toStdString());
        });
        // Registered under its id so that Action() finds the entry when the next rebuild has to
        // remove it.
        m_actions[id] = action;
    }
}
