#pragma once

#include <QDialog>
#include <QIcon>
#include <QString>
#include <string>
#include <vector>

class CFTP_Node;
class CFilePropGeneral;
class CFilePropPage;
class CFilePropServer;
class CFilePropStatistics;
class CnavloDoc;
class QPushButton;
class QTabWidget;
struct FilePropFacts;
struct PageRefusal;

// The property sheet of one site-map object: "File Properties", "Folder Properties" or, for the
// document's server, "Server Properties" with the server's Connection and Transfer Statistics
// pages after the General page.
//
// OK and Apply Now check the pages and let each take its values; the server's options go to the
// document at once. The description is not stored here: the caller takes Description() when the
// sheet was confirmed or applied (Applied()). A page whose fields are wrong cannot be left,
// neither by switching tabs nor by OK. User-interface thread only; the object must outlive the
// sheet.
class CSheetFile : public QDialog {
    Q_OBJECT

public:
    // `icon` is the object's picture; `fileType` the type text of a file (folders and the server
    // have theirs from the string table).
    CSheetFile(QWidget* parent, CnavloDoc& doc, CFTP_Node* object, const QIcon& icon,
               const QString& fileType);

    CFilePropGeneral* GeneralPage() const { return m_general; }
    CFilePropServer* ServerPage() const { return m_server; }
    CFilePropStatistics* StatisticsPage() const { return m_statistics; }

    // Apply Now: false, with the page shown and its field focused, when a page refused.
    bool ApplyPages();
    void accept() override;
    bool Applied() const { return m_applied; }
    // The description as last applied (the object's own before that).
    const std::string& Description() const;

    // What the General page shows of `object`.
    static FilePropFacts FactsOf(CnavloDoc& doc, CFTP_Node* object, const QIcon& icon,
                                 const QString& fileType);

private:
    void OnTabChanged(int index);
    void Refuse(CFilePropPage* page, const PageRefusal& refusal);

    QTabWidget* m_tabs = nullptr;
    CFilePropGeneral* m_general = nullptr;
    CFilePropServer* m_server = nullptr;
    CFilePropStatistics* m_statistics = nullptr;
    std::vector<CFilePropPage*> m_pages;
    QPushButton* m_applyNow = nullptr;
    int m_currentPage = 0;
    bool m_applied = false;
};

// Shows the sheet modally. True when it was closed with OK or Apply Now was used; `description`
// is then the description as applied.
bool RunPropertiesSheet(QWidget* parent, CnavloDoc& doc, CFTP_Node* object, const QIcon& icon,
                        const QString& fileType, std::string& description);
