#pragma once

#include <functional>

#include "shell/dialogs/property_sheet.h"

class CPageSystemCatalogue;
class CPageSystemConnection;
class CPageSystemGeneral;
class CPageSystemTransfer;
class ICredentialStore;
class IProfile;

// The System Options sheet ("System Properties"): pages General, Connection and Transfer, each
// starting from the current Settings(), and Catalogue, from the profile.
//
// OK and Apply Now copy every page into the process-wide settings (ApplySettings) and write them
// with SaveSettings(profile, store); a password that could not be stored is reported with the
// message dialog. Cancel changes nothing. User-interface thread only.
class CSheetSystem : public CPropertySheet {
    Q_OBJECT

public:
    // `store` may be null. `showLogWindowChanged` is called, after the new settings are in
    // place, when "Show Log Window" was changed (argument: show it); it may be empty.
    CSheetSystem(QWidget* parent, IProfile& profile, ICredentialStore* store,
                 std::function<void(bool)> showLogWindowChanged);

    CPageSystemGeneral* GeneralPage() const { return m_general; }
    CPageSystemConnection* ConnectionPage() const { return m_connection; }
    CPageSystemTransfer* TransferPage() const { return m_transfer; }
    CPageSystemCatalogue* CataloguePage() const { return m_catalogue; }

private:
    void TakePages() override;

    IProfile& m_profile;
    ICredentialStore* m_store;
    std::function<void(bool)> m_showLogWindowChanged;
    CPageSystemGeneral* m_general = nullptr;
    CPageSystemConnection* m_connection = nullptr;
    CPageSystemTransfer* m_transfer = nullptr;
    CPageSystemCatalogue* m_catalogue = nullptr;
};

// Shows the sheet modally; true when it was closed with OK.
bool RunSystemOptions(QWidget* parent, IProfile& profile, ICredentialStore* store,
                      std::function<void(bool)> showLogWindowChanged);
