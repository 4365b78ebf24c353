#include "shell/dialogs/text_question_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/dialogs/dialog_support.h"

CTextQuestionDialog::CTextQuestionDialog(QWidget* parent, const std::string& title,
                                         const std::string& prompt, const std::string& text,
                                         bool secret)
    : QDialog(parent) {
    setWindowTitle(title.empty() ? TableText(IDS_MSGDLG_TITLE) : QString::fromStdString(title));

    auto* label = new QLabel(QString::fromStdString(prompt), this);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    m_text = new QLineEdit(QString::fromStdString(text), this);
    m_text->setObjectName(QStringLiteral("text"));
    if (secret)
        m_text->setEchoMode(QLineEdit::Password);
    m_text->setMinimumWidth(DialogUnitsX(this, 200));
    label->setBuddy(m_text);
    m_text->selectAll();

    QDialogButtonBox* buttons = OkCancelButtons(this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_text);
    layout->addWidget(buttons);
}

std::string CTextQuestionDialog::Text() const {
    return m_text->text().toStdString();
}

bool RunTextQuestionDialog(QWidget* parent, const std::string& title, const std::string& prompt,
                           std::string& text, bool secret) {
    CTextQuestionDialog dialog(parent, title, prompt, text, secret);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    text = dialog.Text();
    return true;
}
