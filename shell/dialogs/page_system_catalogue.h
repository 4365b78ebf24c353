#pragma once

#include <QString>

#include "shell/dialogs/system_page.h"

class ICredentialStore;
class IProfile;
class QLineEdit;

// The "Catalogue" page of System Options: which catalogue of site maps navlo saves into and
// searches. Empty, the local one in the data folder; else a PostgreSQL connection string of a
// shared one, its password in the credential store. Kept in the profile (Catalogue/Shared),
// not in the settings the other pages share.
class CPageSystemCatalogue : public CSystemPage {
    Q_OBJECT

public:
    // Starts from what `profile` and `store` (may be null) hold.
    CPageSystemCatalogue(QWidget* parent, const IProfile& profile, ICredentialStore* store);

    std::optional<PageRefusal> Check() const override { return std::nullopt; }
    void CopyTo(NavloSettings&) const override {}
    // Writes the page's values; false when a changed password could not be stored.
    bool Save(IProfile& profile, ICredentialStore* store, std::string& detail);

    QLineEdit* ConnectionEdit() const { return m_connection; }
    QLineEdit* PasswordEdit() const { return m_password; }

private:
    QLineEdit* m_connection = nullptr;
    QLineEdit* m_password = nullptr;
    QString m_startPassword;
};
