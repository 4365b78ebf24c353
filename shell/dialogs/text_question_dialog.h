#pragma once

#include <QDialog>
#include <string>

class QLineEdit;

// A question answered with one line of text (Send As, Manual Get).
class CTextQuestionDialog : public QDialog {
    Q_OBJECT

public:
    // An empty `title` shows the program's name.
    // `secret`: what is typed is not shown (a passphrase).
    CTextQuestionDialog(QWidget* parent, const std::string& title, const std::string& prompt,
                        const std::string& text, bool secret = false);

    std::string Text() const;

private:
    QLineEdit* m_text = nullptr;
};

// Asks, starting from `text`; on OK sets `text` to the answer as typed and returns true.
bool RunTextQuestionDialog(QWidget* parent, const std::string& title, const std::string& prompt,
                           std::string& text, bool secret = false);
