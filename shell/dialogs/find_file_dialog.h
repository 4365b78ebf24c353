#pragma once

#include <QDialog>

#include "sitemap/document_host.h"

class QCheckBox;
class QLineEdit;

// "Find Files": a file name pattern, a text the description must contain, and whether the
// folders below are searched too.
class CFindFileDialog : public QDialog {
    Q_OBJECT

public:
    CFindFileDialog(QWidget* parent, const std::string& heading, const FindFilesValues& values);

    FindFilesValues Values() const;
    void accept() override; // refuses texts over 256 characters

private:
    QLineEdit* m_named = nullptr;
    QLineEdit* m_description = nullptr;
    QCheckBox* m_subfolders = nullptr;
};

// Shows the dialog; on "Find Now" sets `values` and returns true.
bool RunFindFileDialog(QWidget* parent, const std::string& heading, FindFilesValues& values);
