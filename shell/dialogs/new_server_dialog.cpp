/*
 * Asks for the details of a new FTP connection and passes them on only when the user confirms and
 * the address is acceptable. The fields start from the caller's values. "Connect" leads to the
 * overridden accept, which either closes the dialog or puts the user back in the address field,
 * and RunNewServerDialog copies the fields out after a successful close.
 */
#include "shell/dialogs/new_server_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/dialogs/dialog_support.h"
#include "shell/dialogs/message_dialog.h"

namespace {

QLineEdit* AddField(QWidget* parent, const char* name, const std::string& value) {
    auto* edit = new QLineEdit(QString::fromStdString(value), parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMinimumWidth(DialogUnitsX(parent, 150));
    return edit;
}

void FocusAndSelect(QLineEdit* field) {
    field->setFocus();
    // With the whole text selected, typing replaces it at once.
    field->selectAll();
}

} // namespace

CNewServerDialog::CNewServerDialog(QWidget* parent, const NewServerValues& values)
    : QDialog(parent) {
    setWindowTitle(TableText(IDS_NEWSRV_TITLE));
    m_address = AddField(this, "address", values.address);
    m_userName = AddField(this, "userName", values.userName);
    m_password = AddField(this, "password", values.password);
    m_password->setEchoMode(QLineEdit::Password);
    m_rootDirectory = AddField(this, "rootDirectory", values.rootDirectory);

    auto* form = new QFormLayout;
    form->addRow(TableText(IDS_NEWSRV_SERVER_ADDRESS), m_address);
    form->addRow(TableText(IDS_NEWSRV_USER_NAME), m_userName);
    form->addRow(TableText(IDS_NEWSRV_PASSWORD), m_password);
    form->addRow(TableText(IDS_NEWSRV_ROOT_DIRECTORY), m_rootDirectory);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* connectButton =
        buttons->addButton(TableText(IDS_NEWSRV_CONNECT), QDialogButtonBox::AcceptRole);
    connectButton->setObjectName(QStringLiteral("connect"));
    // Enter in a field presses this button and so passes through the same checks as a click.
    connectButton->setDefault(true);
    buttons->addButton(TableText(IDS_MSGDLG_BUTTON_CANCEL), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CNewServerDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CNewServerDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    FocusAndSelect(m_address);
}

NewServerValues CNewServerDialog::Values() const {
    // The values are listed by position, so their order has to match the fields of
    // NewServerValues.
    return {m_address->text().toStdString(), m_userName->text().toStdString(),
            m_password->text().toStdString(), m_rootDirectory->text().toStdString()};
}

// Only the address is checked; the user name, password and root folder may be left empty.
void CNewServerDialog::accept() {
    if (m_address->text().isEmpty()) {
        FocusAndSelect(m_address);
        return;
    }
    // An address of 256 characters still passes and one of 257 is refused. The field itself sets
    // no such limit, so a long paste is reported here and not cut short.
    if (m_address->text().size() > kMaxAddressLength) {
        ShowMessageDialog(this,
                          FormatString(IDS_MAX_CHARACTERS, {std::to_string(kMaxAddressLength)}),
                          MSG_OK | MSG_ICON_EXCLAMATION, "");
        FocusAndSelect(m_address);
        return;
    }
    // The base class does the actual closing; returning before this call is what keeps the dialog
    // open.
    QDialog::accept();
}

bool RunNewServerDialog(QWidget* parent, NewServerValues& values) {
    CNewServerDialog dialog(parent, values);
    // On cancel the caller's values are left as they were.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    values = dialog.Values();
    return true;
}
