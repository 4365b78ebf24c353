#pragma once

#include <functional>

#include "shell/dialogs/file_prop_page.h"
#include "sitemap/server_settings.h"

class CnavloDoc;
class QButtonGroup;
class QCheckBox;
class QLineEdit;

// The server's "Connection" page: a working copy of its ServerSettings. Apply hands the copy to
// the document (CnavloDoc::ApplyServerSettings), which marks itself modified and passes changed
// login details on to the comms thread; nothing reconnects.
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

private:
    void UpdateEnabling();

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
};
