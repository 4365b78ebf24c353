/*
 * Asks a yes, no or cancel question and carries the answer in the dialog's own result code. The
 * buttons end the dialog with a REFRESH_ value, Answer() turns any other ending into Cancel, and
 * RunRefreshFolderDialog hands both the answer and the standing choice to the caller. The standing
 * choice lives in the radio group alone until then.
 */
#include "shell/dialogs/refresh_folder_dialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "shell/dialogs/dialog_support.h"
#include "sitemap/document_host.h"

namespace {

// By default a QLabel guesses whether its text is rich text. With the format fixed, a folder named
// "<b>x</b>" is shown letter for letter.
QLabel* PlainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

CRefreshFolderDialog::CRefreshFolderDialog(QWidget* parent, const std::string& path, int days,
                                           int choice)
    : QDialog(parent) {
    setWindowTitle(TableText(IDS_REFRESHDLG_TITLE));

    // The path comes from the server: plain text only.
    auto* folder = new QHBoxLayout;
    folder->addWidget(PlainLabel(TableText(IDS_REFRESHDLG_FOLDER), this));
    QLabel* pathLabel = PlainLabel(QString::fromStdString(path), this);
    pathLabel->setObjectName(QStringLiteral("path"));
    pathLabel->setWordWrap(true);
    folder->addWidget(pathLabel, 1);
    auto* age = new QHBoxLayout;
    age->addWidget(PlainLabel(TableText(IDS_REFRESHDLG_WAS_LAST_REFRESHED), this));
    QLabel* daysLabel = PlainLabel(QString::number(days), this);
    daysLabel->setObjectName(QStringLiteral("days"));
    age->addWidget(daysLabel);
    age->addWidget(PlainLabel(TableText(IDS_REFRESHDLG_DAYS_AGO_REFRESH_NOW), this));
    age->addStretch(1);

    m_choice = new QButtonGroup(this);
    auto* alwaysAsk = new QRadioButton(TableText(IDS_REFRESHDLG_ALWAYS_ASK), this);
    alwaysAsk->setObjectName(QStringLiteral("alwaysAsk"));
    auto* automatic = new QRadioButton(TableText(IDS_REFRESHDLG_AUTOMATICALLY_REFRESH), this);
    automatic->setObjectName(QStringLiteral("automaticallyRefresh"));
    // The ids are the values of `choice` itself, so Choice() can read them back without a table. A
    // starting value other than 1 falls to Always Ask.
    m_choice->addButton(alwaysAsk, 0);
    m_choice->addButton(automatic, 1);
    (choice == 1 ? automatic : alwaysAsk)->setChecked(true);

    auto* buttons = new QDialogButtonBox(this);
    const std::pair<unsigned, int> answers[] = {
        {IDS_MSGDLG_BUTTON_YES, REFRESH_YES},
        {IDS_MSGDLG_BUTTON_NO, REFRESH_NO},
        {IDS_MSGDLG_BUTTON_CANCEL, REFRESH_CANCEL},
    };
    // Runs parallel to `answers`: the object name at an index belongs to the button at the same
    // index.
    const char* names[] = {"yes", "no", "cancel"};
    for (int i = 0; i < 3; ++i) {
        // Each click handler keeps its own copy of this value, because the loop is long over when
        // a button is clicked.
        const int answer = answers[i].second;
        // The roles only place the buttons; each ends the dialog with its own answer.
        QPushButton* button = buttons->addButton(
            TableText(answers[i].first), answer == REFRESH_CANCEL ? QDialogButtonBox::RejectRole
                                         : answer == REFRESH_YES  ? QDialogButtonBox::YesRole
                                                                  : QDialogButtonBox::NoRole);
        button->setObjectName(QString::fromLatin1(names[i]));
        // Pressing Enter answers Yes.
        if (answer == REFRESH_YES)
            button->setDefault(true);
        // Cancel goes through reject(), the same path as Escape, while Yes and No pass their value
        // to done(). The button box's accepted and rejected signals are not connected, so these
        // handlers alone end the dialog.
        connect(button, &QPushButton::clicked, this,
                [this, answer] { answer == REFRESH_CANCEL ? reject() : done(answer); });
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(folder);
    layout->addLayout(age);
    layout->addWidget(alwaysAsk);
    layout->addWidget(automatic);
    layout->addWidget(buttons);
}

int CRefreshFolderDialog::Answer() const {
    // reject() leaves QDialog::Rejected as the result, which need not equal REFRESH_CANCEL, so
    // whatever is not Yes or No is mapped to it here.
    return result() == REFRESH_YES || result() == REFRESH_NO ? result() : REFRESH_CANCEL;
}

int CRefreshFolderDialog::Choice() const {
    return m_choice->checkedId() == 1 ? 1 : 0;
}

int RunRefreshFolderDialog(QWidget* parent, const std::string& path, int days, int& choice) {
    CRefreshFolderDialog dialog(parent, path, days, choice);
    dialog.exec();
    // The dialog object outlives exec(), so its widgets can still be read. If `choice` came in as
    // 0 and the user picks Automatically Refresh and then No, this returns REFRESH_NO and sets
    // `choice` to 1; with Cancel it stays 0.
    const int answer = dialog.Answer();
    if (answer != REFRESH_CANCEL)
        choice = dialog.Choice();
    return answer;
}
