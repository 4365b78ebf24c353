#pragma once

#include <QDialog>
#include <string>

class QButtonGroup;

// "Refresh Folder ?": offers to refresh a folder last refreshed `days` ago, with the standing
// choice "Always Ask" (0) or "Automatically Refresh" (1). Yes, No and Cancel end it with
// REFRESH_YES, REFRESH_NO and REFRESH_CANCEL (document_host.h); closing is Cancel.
class CRefreshFolderDialog : public QDialog {
    Q_OBJECT

public:
    CRefreshFolderDialog(QWidget* parent, const std::string& path, int days, int choice);

    // The RefreshQuestionResult the dialog ended with.
    int Answer() const;
    // The choice shown now: 0 Always Ask, 1 Automatically Refresh.
    int Choice() const;

private:
    QButtonGroup* m_choice = nullptr;
};

// Asks; `choice` comes in as the last answer and is updated on Yes and No only.
int RunRefreshFolderDialog(QWidget* parent, const std::string& path, int days, int& choice);
