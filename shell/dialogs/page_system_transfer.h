#pragma once

#include "shell/dialogs/system_page.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QListWidget;

// The "Transfer" page of System Options: the transfer type, the refresh age, and which
// extensions go as ASCII when the type is "as appropriate".
//
// The lists show items "*.EXT\t- description" (the description only where the desktop's MIME
// database knows the extension); "Ascii Types" is rebuilt from the ASCII list, upper case and in
// list order.
class CPageSystemTransfer : public CSystemPage {
    Q_OBJECT

public:
    // Starts from the current Settings().
    explicit CPageSystemTransfer(QWidget* parent = nullptr);

    std::optional<PageRefusal> Check() const override;
    void CopyTo(NavloSettings& settings) const override;

    // The item for `extension` (with its dot): "*" + upper case, then the description if any.
    static QString ExtensionItem(const QString& extension);

private:
    void FillRegisteredFiles();
    void AddSelected();
    void RemoveSelected();
    void UpdateEnabling();

    QButtonGroup* m_transferType = nullptr;
    QLineEdit* m_refreshDays = nullptr;
    QLineEdit* m_simultaneous = nullptr;
    QLineEdit* m_retries = nullptr;
    QCheckBox* m_confirmTransfers = nullptr;
    QGroupBox* m_asciiGroup = nullptr;
    QListWidget* m_registeredFiles = nullptr;
    QListWidget* m_asciiFiles = nullptr;
    QCheckBox* m_noExtensionAsAscii = nullptr;
    QCheckBox* m_longExtensionAsAscii = nullptr;
};
