#pragma once

#include <functional>

#include "shell/dialogs/file_prop_page.h"
#include "sitemap/server_choices.h"
#include "sitemap/server_settings.h"

class CnavloDoc;
class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;

// The server's "Connection" page: a working copy of its ServerSettings. Apply hands the copy to
// the document (CnavloDoc::ApplyServerSettings), which marks itself modified and passes changed
// login details on to the comms thread; nothing reconnects. The page also shows the server's
// connection choices kept in the user's profile (data mode, TLS, accepted certificate); Apply
// stores them through the document under the server's login as it is after the settings.
class CFilePropServer : public CFilePropPage {
    Q_OBJECT

public:
    // `doc` must have a server; the page starts from its settings.
    CFilePropServer(QWidget* parent, CnavloDoc& doc);

    // A port from 1 to 65535 unless "Connect to Port 21" is checked, and 0 to 9999 days.
    std::optional<PageRefusal> Check() const override;
    void Apply() override;

    // The working copy as the fields give it (only after Check has passed).
    ServerSettings FieldValues() const;
    // The connection choices as the controls give them.
    ServerChoices ChoiceValues() const;

private:
    void UpdateEnabling();
    void ShowChoices(const ServerChoices& choices);
    void ApplyChoices(const ServerSettings& before);

    CnavloDoc& m_doc;
    ServerSettings m_copy;
    QLineEdit* m_address = nullptr;
    QLineEdit* m_userName = nullptr;
    QLineEdit* m_password = nullptr;
    QCheckBox* m_useDefaultPort = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_downloadDirectory = nullptr;
    QCheckBox* m_confirmTransfers = nullptr;
    QButtonGroup* m_transferType = nullptr;
    QLineEdit* m_refreshDays = nullptr;
    // The choices the controls were last set from, and the certificate they keep.
    ServerChoices m_shownChoices;
    std::string m_certificate;
    QCheckBox* m_passiveMode = nullptr;
    QButtonGroup* m_tls = nullptr;
    QWidget* m_certificateRow = nullptr;
    QLineEdit* m_certificateText = nullptr;
};
