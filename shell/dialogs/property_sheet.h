#pragma once

#include <QDialog>
#include <vector>

class CSheetPage;
class QPushButton;
class QTabWidget;
struct PageRefusal;

// A tabbed property sheet with OK, Cancel and Apply Now. OK and Apply Now check every page (the
// one on show first) and, when none refuses, let the sheet take their values (TakePages). A page
// whose fields are wrong cannot be left, neither by switching tabs nor by OK: it is shown with
// the message and its field focused. Apply Now is enabled once a page tells of a change.
class CPropertySheet : public QDialog {
    Q_OBJECT

public:
    // Apply Now: false when a page refused.
    bool ApplyPages();
    // OK: applies, and closes unless a page refused.
    void accept() override;

protected:
    CPropertySheet(QWidget* parent, unsigned titleId);
    // The tab widget, the parent for pages.
    QTabWidget* Tabs() const { return m_tabs; }
    void AddPage(CSheetPage* page, unsigned tabTextId);
    // Takes every page's values; only after all of them passed their checks.
    virtual void TakePages() = 0;

private:
    void OnTabChanged(int index);
    void Refuse(CSheetPage* page, const PageRefusal& refusal);

    QTabWidget* m_tabs = nullptr;
    std::vector<CSheetPage*> m_pages;
    QPushButton* m_applyNow = nullptr;
    int m_currentPage = 0;
};
