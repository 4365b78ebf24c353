#pragma once

#include "shell/dialogs/system_page.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;

// The "General" page of System Options: folders, logging and the double-click action.
class CPageSystemGeneral : public CSystemPage {
    Q_OBJECT

public:
    // Starts from the current Settings().
    explicit CPageSystemGeneral(QWidget* parent = nullptr);

    std::optional<PageRefusal> Check() const override;
    void CopyTo(NavloSettings& settings) const override;

    // The log file in a chosen folder: `folder` + "/ftp.log", without doubling a final "/".
    static QString LogFileInFolder(const QString& folder);

private:
    // Asks for a folder, starting at `start`; empty when the user cancelled.
    QString ChooseFolder(const QString& start);
    void UpdateEnabling();

    QLineEdit* m_serverDirectory = nullptr;
    QLineEdit* m_downloadDirectory = nullptr;
    QCheckBox* m_logToFile = nullptr;
    QLineEdit* m_logFile = nullptr;
    QPushButton* m_browseLogFile = nullptr;
    QCheckBox* m_showLogWindow = nullptr;
    QCheckBox* m_confirmDeletes = nullptr;
    QLineEdit* m_logSize = nullptr;
    QButtonGroup* m_doubleClickAction = nullptr;
    QLineEdit* m_launchExecutable = nullptr;
};
