#pragma once

#include <QDialog>
#include <functional>
#include <vector>

class CPageSystemConnection;
class CPageSystemGeneral;
class CPageSystemTransfer;
class CSystemPage;
class ICredentialStore;
class IProfile;
class QPushButton;
class QTabWidget;
struct PageRefusal;

// The System Options sheet ("System Properties"): pages General, Connection and Transfer, each
// starting from the current Settings().
//
// OK and Apply Now check the pages, copy every page into the process-wide settings
// (ApplySettings) and write them with SaveSettings(profile, store); a password that could not
// be stored is reported with the message dialog. A page whose fields are wrong cannot be left,
// neither by switching tabs nor by OK. Cancel changes nothing. User-interface thread only.
class CSheetSystem : public QDialog {
    Q_OBJECT

public:
    // `store` may be null. `showLogWindowChanged` is called, after the new settings are in
    // place, when "Show Log Window" was changed (argument: show it); it may be empty.
    CSheetSystem(QWidget* parent, IProfile& profile, ICredentialStore* store,
                 std::function<void(bool)> showLogWindowChanged);

    CPageSystemGeneral* GeneralPage() const { return m_general; }
    CPageSystemConnection* ConnectionPage() const { return m_connection; }
    CPageSystemTransfer* TransferPage() const { return m_transfer; }

    // Apply Now: false, with the page shown and its field focused, when a page refused.
    bool ApplyPages();
    // OK: applies, and closes unless a page refused.
    void accept() override;

private:
    void OnTabChanged(int index);
    void Refuse(CSystemPage* page, const PageRefusal& refusal);

    IProfile& m_profile;
    ICredentialStore* m_store;
    std::function<void(bool)> m_showLogWindowChanged;
    QTabWidget* m_tabs = nullptr;
    CPageSystemGeneral* m_general = nullptr;
    CPageSystemConnection* m_connection = nullptr;
    CPageSystemTransfer* m_transfer = nullptr;
    std::vector<CSystemPage*> m_pages;
    QPushButton* m_applyNow = nullptr;
    int m_currentPage = 0;
};

// Shows the sheet modally; true when it was closed with OK.
bool RunSystemOptions(QWidget* parent, IProfile& profile, ICredentialStore* store,
                      std::function<void(bool)> showLogWindowChanged);
