/*
 * Keeps a list of file paths in the profile under the keys File1 to File10 and mirrors it in a
 * menu. A change reads the stored list, edits that copy and hands it to Store, which writes it
 * back and has Show rebuild the entries. No copy is held in between, so without a profile the list
 * is always empty. The map of actions belongs to the caller and must outlive this object.
 */
#include "shell/frame/frame_recent_files.h"

#include <QAction>
#include <QMenu>

#include "common/command_ids.h"
#include "common/string_table.h"
#include "platform/profile.h"
#include "shell/table_text.h"

namespace {

constexpr int kRecentFiles = 10;
constexpr const char* kRecentSection = "Recent File List";

} // namespace

void CRecentFiles::ShowIn(QMenu* menu, QAction* before) {
    m_menu = menu;
    m_before = before;
    Show();
}

QStringList CRecentFiles::Files() const {
    QStringList files;
    for (int i = 1; m_profile && i <= kRecentFiles; ++i) {
        const QString file = QString::fromStdString(
            m_profile->GetString(kRecentSection, "File" + std::to_string(i)));
        // Empty keys are skipped, so a gap in the stored numbers closes up at the next Store.
        if (!file.isEmpty())
            files << file;
    }
    return files;
}

void CRecentFiles::Store(const QStringList& files) {
    // Goes through all ten keys, so a shorter list leaves no old tail: with three files, File4 to
    // File10 are removed.
    for (int i = 1; m_profile && i <= kRecentFiles; ++i) {
        const std::string key = "File" + std::to_string(i);
        if (i <= files.size())
            m_profile->WriteString(kRecentSection, key, files[i - 1].toStdString());
        else
            m_profile->Remove(kRecentSection, key);
    }
    Show();
}

void CRecentFiles::Add(const std::string& path) {
    QStringList files = Files();
    const QString file = QString::fromStdString(path);
    files.removeAll(file);
    files.prepend(file);
    while (files.size() > kRecentFiles)
        files.removeLast();
    Store(files);
}

void CRecentFiles::Remove(const std::string& path) {
    QStringList files = Files();
    if (files.removeAll(QString::fromStdString(path)) != 0)
        Store(files);
}

void CRecentFiles::Show() {
    if (m_menu == nullptr)
        return;
    for (unsigned i = 0; i < kRecentFiles; ++i) {
        auto old = m_actions.find(Cmd::kRecentFileFirst + i);
        if (old == m_actions.end())
            continue;
        m_menu->removeAction(old->second);
        // Deleted later because the entry being replaced may be the one whose click led here.
        old->second->deleteLater();
        m_actions.erase(old);
    }
    const QStringList files = Files();
    for (int i = 0; i < files.size(); ++i) {
        const unsigned id = Cmd::kRecentFileFirst + static_cast<unsigned>(i);
        auto* action = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(files[i]), m_menu);
        action->setStatusTip(TableText(IDS_PROMPT_RECENT_FILE));
        m_menu->insertAction(m_before, action);
        // The path and the callback are copied into the handler, as the local list is gone by the
        // time of the click.
        QObject::connect(action, &QAction::triggered, action,
                         [open = m_open, file = files[i]] { open(file); });
        m_actions[id] = action;
    }
}
