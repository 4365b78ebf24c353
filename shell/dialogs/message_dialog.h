#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// navlo's one message dialog: a message with an icon, one or two buttons chosen by a style,
// and a "Details >>" button that unfolds a read-only box with the details text.
//
// Style: the low four bits pick the buttons (0 OK; 1, 2, 3 OK and Cancel; 4 Yes and No; 5 Retry
// and Cancel; anything else as 1), bits 0x10-0x70 the icon (MessageStyle's MSG_ICON_*; none
// shows the program's icon). The left button ends the dialog with MSG_RESULT_OK, the right one
// and closing with MSG_RESULT_CANCEL. User-interface thread only.
class CMessageDialog : public QDialog {
    Q_OBJECT

public:
    CMessageDialog(QWidget* parent, const std::string& text, unsigned style,
                   const std::string& details);

    // MSG_RESULT_OK or MSG_RESULT_CANCEL, once the dialog has ended.
    int Result() const;
    bool IsFolded() const { return m_folded; }
    // Unfolds a folded dialog and folds an unfolded one, as "Details >>" / "Details <<" do.
    void ToggleDetails();

private:
    void SetButtons(unsigned buttonStyle);
    void SetIcon(unsigned iconStyle);

    QLabel* m_icon = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_detailsButton = nullptr;
    QPlainTextEdit* m_details = nullptr;
    bool m_folded = true;
    int m_foldedHeight = 0;
};

// Shows `text` modally and returns MSG_RESULT_OK or MSG_RESULT_CANCEL. `details` may be empty.
int ShowMessageDialog(QWidget* parent, const std::string& text, unsigned style,
                      const std::string& details);
// The same with the string-table text `stringId`.
int ShowMessageDialog(QWidget* parent, unsigned stringId, unsigned style,
                      const std::string& details);
