/*
 * Puts a certificate question to the user and turns the way the dialog closes into a yes or no.
 * The constructor lays out the question's texts as labels and wires the two buttons to accept and
 * reject; RunCertificateDialog runs it modally and reads the result. Only the accept button leads
 * to a yes.
 */
#include "shell/dialogs/certificate_dialog.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/string_table.h"
#include "shell/dialogs/dialog_support.h"

namespace {

QLabel* PlainLabel(const std::string& text, QWidget* parent, const char* name = nullptr) {
    auto* label = new QLabel(QString::fromStdString(text), parent);
    // QLabel guesses the format by default, so markup inside a certificate's names would be
    // rendered; plain text shows the characters as they are.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (name)
        label->setObjectName(QString::fromLatin1(name));
    return label;
}

} // namespace

CCertificateDialog::CCertificateDialog(QWidget* parent, const CertificateQuestion& question)
    : QDialog(parent) {
    setWindowTitle(TableText(IDS_CERT_DIALOG_TITLE));

    QLabel* intro = PlainLabel(FormatString(IDS_CERT_DIALOG_INTRO, {question.server}), this);
    intro->setMinimumWidth(DialogUnitsX(this, 260));
    QLabel* reason = PlainLabel(question.reason, this, "reason");
    QFont bold = reason->font();
    bold.setBold(true);
    reason->setFont(bold);

    auto* details = new QFormLayout;
    details->addRow(TableText(IDS_CERT_DIALOG_SUBJECT), PlainLabel(question.subject, this));
    details->addRow(TableText(IDS_CERT_DIALOG_ISSUER), PlainLabel(question.issuer, this));
    QLabel* fingerprint = PlainLabel(question.fingerprint, this, "fingerprint");
    fingerprint->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    details->addRow(TableText(IDS_CERT_DIALOG_FINGERPRINT), fingerprint);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* accept =
        buttons->addButton(TableText(IDS_CERT_DIALOG_ACCEPT), QDialogButtonBox::AcceptRole);
    accept->setObjectName(QStringLiteral("accept"));
    QPushButton* refuse =
        buttons->addButton(TableText(IDS_CERT_DIALOG_REFUSE), QDialogButtonBox::RejectRole);
    refuse->setObjectName(QStringLiteral("refuse"));
    refuse->setDefault(true);
    // In a dialog, Enter presses the push button that has the focus, so Refuse gets the focus as
    // well as being the default.
    refuse->setFocus();
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(reason);
    layout->addLayout(details);
    layout->addWidget(buttons);
}

// Blocks until the dialog closes. Escape or the window's close button ends it as rejected, which
// gives false.
bool RunCertificateDialog(QWidget* parent, const CertificateQuestion& question) {
    CCertificateDialog dialog(parent, question);
    return dialog.exec() == QDialog::Accepted;
}
