#include "shell/dialogs/page_system_connection.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/settings.h"
#include "shell/dialogs/dialog_support.h"

namespace {

// These numbers are both the button ids and the values kept in the settings, so renumbering them
// would change what existing settings mean.
enum { kUserAnonymous = 0, kUserGuest = 1, kUserOther = 2 };
enum { kPasswordEmail = 0, kPasswordOther = 1 };

QRadioButton* AddRadio(QButtonGroup* group, QWidget* parent, unsigned textId, const char* name,
                       int id) {
    auto* button = new QRadioButton(TableText(textId), parent);
    button->setObjectName(QString::fromLatin1(name));
    group->addButton(button, id);
    return button;
}

void CheckButton(QButtonGroup* group, int id) {
    // A stored value with no matching button leaves the whole group unchecked, and CopyTo then
    // keeps that value.
    if (QAbstractButton* button = group->button(id))
        button->setChecked(true);
}

} // namespace

CPageSystemConnection::CPageSystemConnection(QWidget* parent) : CSystemPage(parent) {
    const NavloSettings& settings = Settings();

    m_emailAddress = new QLineEdit(QString::fromStdString(settings.emailAddress), this);
    m_emailAddress->setObjectName(QStringLiteral("emailAddress"));

    auto* users = new QGroupBox(TableText(IDS_OPT_DEFAULT_USER_NAME), this);
    m_userNameType = new QButtonGroup(this);
    m_otherName = new QLineEdit(QString::fromStdString(settings.otherName), users);
    m_otherName->setObjectName(QStringLiteral("otherName"));
    auto* userLayout = new QGridLayout(users);
    userLayout->addWidget(
        AddRadio(m_userNameType, users, IDS_OPT_USER_ANONYMOUS, "userAnonymous", kUserAnonymous), 0,
        0);
    userLayout->addWidget(
        AddRadio(m_userNameType, users, IDS_OPT_USER_GUEST, "userGuest", kUserGuest), 1, 0);
    userLayout->addWidget(AddRadio(m_userNameType, users, IDS_OPT_OTHER, "userOther", kUserOther),
                          2, 0);
    userLayout->addWidget(m_otherName, 2, 1);
    userLayout->setColumnStretch(1, 1);
    CheckButton(m_userNameType, settings.userNameType);

    auto* passwords = new QGroupBox(TableText(IDS_OPT_DEFAULT_PASSWORD), this);
    m_passwordType = new QButtonGroup(this);
    m_otherPassword = new QLineEdit(QString::fromStdString(settings.otherPassword), passwords);
    m_otherPassword->setObjectName(QStringLiteral("otherPassword"));
    m_startPassword = m_otherPassword->text();
    m_otherPassword->setEchoMode(QLineEdit::Password);
    auto* passwordLayout = new QGridLayout(passwords);
    passwordLayout->addWidget(
        AddRadio(m_passwordType, passwords, IDS_OPT_EMAIL_ADDRESS, "passwordEmail", kPasswordEmail),
        0, 0);
    passwordLayout->addWidget(
        AddRadio(m_passwordType, passwords, IDS_OPT_OTHER, "passwordOther", kPasswordOther), 1, 0);
    passwordLayout->addWidget(m_otherPassword, 1, 1);
    passwordLayout->setColumnStretch(1, 1);
    CheckButton(m_passwordType, settings.passwordType);

    const PortRow port =
        MakePortRow(this, settings.useDefaultPort, QString::number(settings.usePort));
    m_useDefaultPort = port.useDefault;
    m_port = port.port;
    m_passiveMode = new QCheckBox(TableText(IDS_OPT_PASSIVE_MODE), this);
    m_passiveMode->setObjectName(QStringLiteral("passiveMode"));
    m_passiveMode->setChecked(settings.passiveMode);
    m_timeout = new QLineEdit(QString::number(settings.timeoutSeconds), this);
    m_timeout->setObjectName(QStringLiteral("timeout"));
    m_timeout->setMaximumWidth(DialogUnitsX(this, 40));

    auto* email = new QFormLayout;
    email->addRow(TableText(IDS_OPT_EMAIL_ADDRESS), m_emailAddress);
    auto* groups = new QHBoxLayout;
    groups->addWidget(users, 1);
    groups->addWidget(passwords, 1, Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(email);
    layout->addLayout(groups);
    layout->addLayout(port.layout);
    layout->addWidget(m_passiveMode);
    auto* timeout = new QHBoxLayout;
    timeout->addWidget(new QLabel(TableText(IDS_OPT_TIMEOUT), this));
    timeout->addWidget(m_timeout);
    timeout->addStretch(1);
    layout->addLayout(timeout);
    layout->addStretch(1);

    for (QButtonGroup* group : {m_userNameType, m_passwordType}) {
        connect(group, &QButtonGroup::idClicked, this, [this] {
            UpdateEnabling();
            MarkModified();
        });
    }
    connect(m_useDefaultPort, &QCheckBox::clicked, this, [this] {
        UpdateEnabling();
        MarkModified();
    });
    connect(m_passiveMode, &QCheckBox::clicked, this, [this] { MarkModified(); });
    for (QLineEdit* edit : {m_emailAddress, m_otherName, m_otherPassword, m_port, m_timeout})
        connect(edit, &QLineEdit::textEdited, this, [this] { MarkModified(); });
    connect(m_emailAddress, &QLineEdit::textChanged, this, [this] { UpdateEnabling(); });
    UpdateEnabling();
}

// Works everything out afresh from the controls, so it can be called at any time and in any order.
// Disabled fields keep their text, which comes back into use when their choice is made again.
void CPageSystemConnection::UpdateEnabling() {
    m_otherName->setEnabled(m_userNameType->checkedId() == kUserOther);
    m_otherPassword->setEnabled(m_passwordType->checkedId() == kPasswordOther);
    m_port->setEnabled(!m_useDefaultPort->isChecked());
    // The e-mail address cannot be the password while there is none.
    m_passwordType->button(kPasswordEmail)->setEnabled(!m_emailAddress->text().isEmpty());
}

std::optional<PageRefusal> CPageSystemConnection::Check() const {
    int port = 0;
    if (auto refusal = ReadCount(m_port, port))
        return refusal;
    int timeout = 0;
    if (auto refusal = ReadInteger(m_timeout, timeout))
        return refusal;
    if (auto refusal = CheckRange(m_timeout, timeout, kMinTimeoutSeconds, kMaxTimeoutSeconds))
        return refusal;
    // An "Other" choice needs its text; the focus alone says so.
    if (m_userNameType->checkedId() == kUserOther && m_otherName->text().isEmpty())
        return PageRefusal{m_otherName, {}};
    if (m_passwordType->checkedId() == kPasswordOther && m_otherPassword->text().isEmpty())
        return PageRefusal{m_otherPassword, {}};
    return std::nullopt;
}

void CPageSystemConnection::CopyTo(NavloSettings& settings) const {
    settings.emailAddress = m_emailAddress->text().toStdString();
    if (m_userNameType->checkedId() >= 0)
        settings.userNameType = m_userNameType->checkedId();
    settings.otherName = m_otherName->text().toStdString();
    if (m_passwordType->checkedId() >= 0)
        settings.passwordType = m_passwordType->checkedId();
    // Only a changed password replaces the one in hand, which may be the stand-in for a stored
    // password the store could not give.
    if (m_otherPassword->text() != m_startPassword) {
        settings.otherPassword = m_otherPassword->text().toStdString();
        settings.otherPasswordUnread = false;
    }
    settings.useDefaultPort = m_useDefaultPort->isChecked();
    ReadCount(m_port, settings.usePort);
    settings.passiveMode = m_passiveMode->isChecked();
    ReadInteger(m_timeout, settings.timeoutSeconds);
}
