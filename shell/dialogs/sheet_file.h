#pragma once

#include <QIcon>
#include <QString>
#include <string>

#include "shell/dialogs/property_sheet.h"

class CFTP_Node;
class CFilePropGeneral;
class CFilePropServer;
class CFilePropStatistics;
class CnavloDoc;
struct FilePropFacts;

// The property sheet of one site-map object: "File Properties", "Folder Properties" or, for the
// document's server, "Server Properties" with the server's Connection and Transfer Statistics
// pages after the General page.
//
// OK and Apply Now let each page take its values; the server's options go to the document at
// once. The description is not stored here: the caller takes Description() when the sheet was
// confirmed or applied (Applied()). User-interface thread only; the object must outlive the
// sheet.
class CSheetFile : public CPropertySheet {
    Q_OBJECT

public:
    // `icon` is the object's picture; `fileType` the type text of a file (folders and the server
    // have theirs from the string table).
    CSheetFile(QWidget* parent, CnavloDoc& doc, CFTP_Node* object, const QIcon& icon,
               const QString& fileType);

    CFilePropGeneral* GeneralPage() const { return m_general; }
    CFilePropServer* ServerPage() const { return m_server; }
    CFilePropStatistics* StatisticsPage() const { return m_statistics; }

    bool Applied() const { return m_applied; }
    // The description as last applied (the object's own before that).
    const std::string& Description() const;

    // What the General page shows of `object`.
    static FilePropFacts FactsOf(CnavloDoc& doc, CFTP_Node* object, const QIcon& icon,
                                 const QString& fileType);

private:
    void TakePages() override;

    CFilePropGeneral* m_general = nullptr;
    CFilePropServer* m_server = nullptr;
    CFilePropStatistics* m_statistics = nullptr;
    bool m_applied = false;
};

// Shows the sheet modally. True when it was closed with OK or Apply Now was used; `description`
// is then the description as applied.
bool RunPropertiesSheet(QWidget* parent, CnavloDoc& doc, CFTP_Node* object, const QIcon& icon,
                        const QString& fileType, std::string& description);
