/*
 * Asks for search values in a modal dialog and gives them back once they pass a length check.
 * RunFindFileDialog fills the dialog from the caller's values, runs it and reads Values after
 * acceptance. The OK button goes through accept, which keeps the dialog open while a text is too
 * long.
 */
#include "shell/dialogs/find_file_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/dialogs/dialog_support.h"
#include "shell/dialogs/message_dialog.h"

namespace {

// Counted in QString's UTF-16 units: a character outside the basic plane takes two.
constexpr int kMaxText = 256;

} // namespace

CFindFileDialog::CFindFileDialog(QWidget* parent, const std::string& heading,
                                 const FindFilesValues& values)
    : QDialog(parent) {
    setWindowTitle(TableText(IDS_FIND_TITLE));

    auto* headingLabel = new QLabel(QString::fromStdString(heading), this);
    headingLabel->setObjectName(QStringLiteral("heading"));
    // A heading with "<" or "&" in it is shown as written, not taken for rich text.
    headingLabel->setTextFormat(Qt::PlainText);
    m_named = new QLineEdit(QString::fromStdString(values.named), this);
    m_named->setObjectName(QStringLiteral("named"));
    m_named->setMinimumWidth(DialogUnitsX(this, 150));
    m_description = new QLineEdit(QString::fromStdString(values.description), this);
    m_description->setObjectName(QStringLiteral("description"));
    m_subfolders = new QCheckBox(TableText(IDS_FIND_SUBFOLDERS), this);
    m_subfolders->setObjectName(QStringLiteral("subfolders"));
    m_subfolders->setChecked(values.includeSubfolders);

    QDialogButtonBox* buttons = OkCancelButtons(this);
    buttons->button(QDialogButtonBox::Ok)->setText(TableText(IDS_FIND_NOW));
    connect(buttons, &QDialogButtonBox::accepted, this, &CFindFileDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(TableText(IDS_FIND_NAMED), m_named);
    form->addRow(TableText(IDS_FIND_DESCRIPTION), m_description);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(headingLabel);
    layout->addLayout(form);
    layout->addWidget(m_subfolders);
    layout->addWidget(buttons);
    m_named->setFocus();
}

FindFilesValues CFindFileDialog::Values() const {
    // The texts go out as UTF-8, so 256 characters may take more than 256 bytes.
    return {m_named->text().toStdString(), m_description->text().toStdString(),
            m_subfolders->isChecked()};
}

void CFindFileDialog::accept() {
    for (QLineEdit* text : {m_named, m_description}) {
        // 256 passes and 257 is refused. The first text that is too long gets the message, the
        // focus and the selection; the other is looked at on the next try.
        if (text->text().size() > kMaxText) {
            ShowMessageDialog(this, FormatString(IDS_MAX_CHARACTERS, {std::to_string(kMaxText)}),
                              MSG_OK | MSG_ICON_EXCLAMATION, "");
            text->setFocus();
            text->selectAll();
            return;
        }
    }
    QDialog::accept();
}

bool RunFindFileDialog(QWidget* parent, const std::string& heading, FindFilesValues& values) {
    CFindFileDialog dialog(parent, heading, values);
    // Cancel leaves the caller's values untouched.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    values = dialog.Values();
    return true;
}
