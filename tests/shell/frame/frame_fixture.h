#pragma once

#include <QTreeWidget>
#include <memory>
#include <string>

#include "platform/qt/qsettings_profile.h"
#include "shell/frame/main_frame.h"
#include "tests/support/fake_credential_store.h"
#include "tests/support/temp_dir.h"

class Cnavlov2;

// A main window test's surroundings: a folder of its own, the window's profile there, and the
// settings a new user has (downloads and server files in that folder, the log shown).
class CFrameFixture {
public:
    CFrameFixture();
    ~CFrameFixture();

    // A window; `unattended` answers every question Cancel and shows no dialog.
    std::unique_ptr<CMainFrame> NewFrame(bool compact, bool unattended = true);
    std::string File(const std::string& name) const { return m_dir.File(name); }

    // A click in the middle of a tree item, as the mouse does.
    static void Click(QTreeWidget* view, QTreeWidgetItem* item);
    static QTreeWidgetItem* ChildNamed(QTreeWidgetItem* parent, const char* name);
    // The file list's row showing `name`, or -1.
    static int RowOf(Cnavlov2* list, const char* name);
    // The name of the document's current folder, or "".
    static std::string CurrentName(CnavloDoc& doc);

    CQSettingsProfile& Profile() { return *m_profile; }
    CFakeCredentialStore& Credentials() { return m_credentials; }

private:
    CTempDir m_dir;
    std::unique_ptr<CQSettingsProfile> m_profile;
    CFakeCredentialStore m_credentials;
};
