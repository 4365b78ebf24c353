#pragma once

#include <QIcon>
#include <QString>
#include <string>

#include "shell/dialogs/file_prop_page.h"

class QPlainTextEdit;

// What the "General" page shows of a file, folder or server; the views' callers fill it in.
struct FilePropFacts {
    QIcon icon;
    QString name;
    QString type;
    QString location;
    unsigned sizeLabel = 0; // "Size:" or "Contains:"
    QString size;
    unsigned dateLabel = 0; // "Date:" or "Refreshed:"
    QString date;
    std::string description;
};

// The "General" page: the object's icon, name, type, location, size or contents and date, and
// its description, the one field that can be edited.
class CFilePropGeneral : public CFilePropPage {
    Q_OBJECT

public:
    CFilePropGeneral(QWidget* parent, const FilePropFacts& facts);

    void Apply() override;
    // The description as last applied: the object's own until then. Text the user did not
    // touch keeps its bytes exactly, whatever the edit control made of them.
    const std::string& Description() const { return m_description; }

private:
    QPlainTextEdit* m_descriptionEdit = nullptr;
    QString m_shownDescription; // what the edit showed at first
    std::string m_original;
    std::string m_description;
};
