/*
 * Puts the four option pages into one sheet and, once their checks have passed, takes their values
 * over. Three pages write into a shared settings copy that is applied and then saved; the
 * catalogue page saves itself through the profile and store. The sheet keeps a reference to the
 * profile and the bare store pointer, so both must outlive it.
 */
#include "shell/dialogs/sheet_system.h"

#include <QTabWidget>

#include "common/settings.h"
#include "shell/dialogs/dialog_support.h"
#include "shell/dialogs/message_dialog.h"
#include "shell/dialogs/page_system_catalogue.h"
#include "shell/dialogs/page_system_connection.h"
#include "shell/dialogs/page_system_general.h"
#include "shell/dialogs/page_system_transfer.h"
#include "sitemap/message_host.h"

CSheetSystem::CSheetSystem(QWidget* parent, IProfile& profile, ICredentialStore* store,
                           std::function<void(bool)> showLogWindowChanged)
    : CPropertySheet(parent, IDS_SYSTEM_PROPERTIES), m_profile(profile), m_store(store),
      m_showLogWindowChanged(std::move(showLogWindowChanged)) {
    m_general = new CPageSystemGeneral(Tabs());
    m_connection = new CPageSystemConnection(Tabs());
    m_transfer = new CPageSystemTransfer(Tabs());
    AddPage(m_general, IDS_OPT_TAB_GENERAL);
    AddPage(m_connection, IDS_OPT_TAB_CONNECTION);
    AddPage(m_transfer, IDS_OPT_TAB_TRANSFER);
    m_catalogue = new CPageSystemCatalogue(Tabs(), profile, store);
    AddPage(m_catalogue, IDS_OPT_TAB_CATALOGUE);
}

void CSheetSystem::TakePages() {
    CSystemPage* const pages[] = {m_general, m_connection, m_transfer};
    // Starts from the current settings so that values no page covers are kept.
    NavloSettings settings = Settings();
    for (const CSystemPage* page : pages)
        page->CopyTo(settings);
    // Must be compared before ApplySettings, after which Settings() would already hold the new
    // value and no change would be seen.
    const bool logWindowChanged = settings.showLogWindow != Settings().showLogWindow;
    ApplySettings(settings);
    if (logWindowChanged && m_showLogWindowChanged)
        m_showLogWindowChanged(settings.showLogWindow);

    const SettingsResult saved = SaveSettings(m_profile, m_store);
    for (CSystemPage* page : pages)
        page->SetModified(false);
    if (saved.password == SettingsResult::Password::NotStored)
        ShowMessageDialog(this, IDS_OTHER_PASSWORD_NOT_STORED, MSG_OK | MSG_ICON_EXCLAMATION,
                          saved.detail);
    std::string detail;
    // The catalogue isn't part of NavloSettings, so it is saved separately and reports its own
    // failure.
    if (!m_catalogue->Save(m_profile, m_store, detail))
        ShowMessageDialog(this, IDS_OPT_CATALOGUE_NOT_STORED, MSG_OK | MSG_ICON_EXCLAMATION,
                          detail);
    m_catalogue->SetModified(false);
}

bool RunSystemOptions(QWidget* parent, IProfile& profile, ICredentialStore* store,
                      std::function<void(bool)> showLogWindowChanged) {
    CSheetSystem sheet(parent, profile, store, std::move(showLogWindowChanged));
    // False after Apply Now and then Cancel, although the applied settings stay in force.
    return sheet.exec() == QDialog::Accepted;
}
