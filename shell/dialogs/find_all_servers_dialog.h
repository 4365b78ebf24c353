#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/catalogue_entry.h"

class CCatalogue;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// Search > "Find in All Servers...": a name pattern (Find's rules), description words and a
// server pattern, searched in the catalogue of every site map at once. The hits are listed
// (server, path, size, date, description); Open Server File (or a double click) opens the
// server file at the file, Get File retrieves it as "navlo -get" does.
class CFindAllServersDialog : public QDialog {
    Q_OBJECT

public:
    struct Actions {
        // The catalogue to search; null, with the reason, when it cannot be opened.
        std::function<std::unique_ptr<CCatalogue>(std::string& error)> open;
        // Opens the hit's server file and shows the file; the dialog closes after it.
        std::function<void(const CatalogueHit& hit)> openAt;
        // Retrieves the hit's file; by default a hidden "navlo -get" of it.
        std::function<void(const CatalogueHit& hit)> get;
    };
    // At most this many nodes come from one search.
    static constexpr std::size_t kLimit = 10000;

    CFindAllServersDialog(QWidget* parent, Actions actions);

    // The commands of the buttons.
    void FindNow();
    void OpenSelected();
    void GetSelected();

    const std::vector<CatalogueHit>& Hits() const { return m_hits; }
    QLineEdit* NamedEdit() const { return m_named; }
    QLineEdit* WordsEdit() const { return m_words; }
    QLineEdit* ServerEdit() const { return m_server; }
    QTreeWidget* Results() const { return m_results; }
    QLabel* Status() const { return m_status; }
    QPushButton* OpenButton() const { return m_open; }
    QPushButton* GetButton() const { return m_get; }

private:
    // The hit of the current row, or null.
    const CatalogueHit* Selected() const;
    void EnableButtons();

    Actions m_actions;
    QLineEdit* m_named = nullptr;
    QLineEdit* m_words = nullptr;
    QLineEdit* m_server = nullptr;
    QTreeWidget* m_results = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_find = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_get = nullptr;
    std::vector<CatalogueHit> m_hits;
};

// "navlo -get" of a hit, started hidden with this program; false when it could not be started.
bool StartCatalogueGet(const CatalogueHit& hit);
