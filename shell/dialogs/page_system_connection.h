#pragma once

#include <QString>

#include "shell/dialogs/system_page.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;

// The "Connection" page of System Options: what a new connection logs in with, its port, and
// whether data connections are passive.
class CPageSystemConnection : public CSystemPage {
    Q_OBJECT

public:
    // Starts from the current Settings().
    explicit CPageSystemConnection(QWidget* parent = nullptr);

    std::optional<PageRefusal> Check() const override;
    void CopyTo(NavloSettings& settings) const override;

private:
    void UpdateEnabling();

    QLineEdit* m_emailAddress = nullptr;
    QButtonGroup* m_userNameType = nullptr;
    QLineEdit* m_otherName = nullptr;
    QButtonGroup* m_passwordType = nullptr;
    QLineEdit* m_otherPassword = nullptr;
    QString m_startPassword; // what the page opened with
    QCheckBox* m_useDefaultPort = nullptr;
    QLineEdit* m_port = nullptr;
    QCheckBox* m_passiveMode = nullptr;
    QLineEdit* m_timeout = nullptr;
};
