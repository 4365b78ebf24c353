#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <string>

class IProfile;
class QAction;
class QMenu;

// The recent server files: kept in the profile (section "Recent File List", newest first, ten
// at most) and shown in a menu as the commands Cmd::kRecentFileFirst and on, which go into the
// window's map of actions so that their states are refreshed with every other command's.
class CRecentFiles {
public:
    using Actions = std::map<unsigned, QAction*>;
    using Open = std::function<void(const QString& path)>;

    CRecentFiles(IProfile* profile, Actions& actions, Open open)
        : m_profile(profile), m_actions(actions), m_open(std::move(open)) {}

    // Shows the files in `menu` above `before`, now and after every change. Until then (and in
    // the compact window, which has no such menu) the list changes unseen.
    void ShowIn(QMenu* menu, QAction* before);
    void Add(const std::string& path);
    // A file that no longer opens leaves the list.
    void Remove(const std::string& path);
    QStringList Files() const;

private:
    void Store(const QStringList& files);
    void Show();

    IProfile* m_profile;
    Actions& m_actions;
    Open m_open;
    QMenu* m_menu = nullptr;
    QAction* m_before = nullptr;
};
