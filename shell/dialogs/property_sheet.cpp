/*
 * Guards every way of leaving or applying a page with that page's own Check. Pages sit in m_pages
 * in tab order, and m_currentPage is the index of the last page the sheet accepted as shown, which
 * lags behind the tab widget while a switch is being judged. A refusal, from a tab switch or from
 * ApplyPages, ends in Refuse, which brings the tab widget and m_currentPage back into step.
 */
#include "shell/dialogs/property_sheet.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "shell/dialogs/dialog_support.h"
#include "shell/dialogs/message_dialog.h"
#include "shell/dialogs/sheet_page.h"
#include "sitemap/message_host.h"

CPropertySheet::CPropertySheet(QWidget* parent, unsigned titleId) : QDialog(parent) {
    setWindowTitle(TableText(titleId));

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("pages"));

    QDialogButtonBox* buttons = OkCancelButtons(this, QDialogButtonBox::Apply);
    m_applyNow = buttons->button(QDialogButtonBox::Apply);
    m_applyNow->setText(TableText(IDS_OPT_BUTTON_APPLY_NOW));
    m_applyNow->setObjectName(QStringLiteral("applyNow"));
    m_applyNow->setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &CPropertySheet::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPropertySheet::reject);
    connect(m_applyNow, &QPushButton::clicked, this, &CPropertySheet::ApplyPages);
    connect(m_tabs, &QTabWidget::currentChanged, this, &CPropertySheet::OnTabChanged);
}

void CPropertySheet::AddPage(CSheetPage* page, unsigned tabTextId) {
    {
        // The first tab added becomes the current one: that is no page being left.
        const QSignalBlocker blocker(m_tabs);
        m_tabs->addTab(page, TableText(tabTextId));
    }
    // Tabs and m_pages grow together, so a tab index is also an index into m_pages; OnTabChanged
    // and ApplyPages depend on that.
    m_pages.push_back(page);
    connect(page, &CSheetPage::Modified, this, [this] { m_applyNow->setEnabled(true); });
}

void CPropertySheet::OnTabChanged(int index) {
    // The signal arrives after the tabs have switched, so `index` is already the new page and
    // m_currentPage still names the one being left.
    CSheetPage* left = m_pages[static_cast<std::size_t>(m_currentPage)];
    if (auto refusal = left->Check()) {
        Refuse(left, *refusal);
        return;
    }
    m_currentPage = index;
}

void CPropertySheet::Refuse(CSheetPage* page, const PageRefusal& refusal) {
    {
        // Without the blocker, switching back would call OnTabChanged again, which would check
        // once more and could show the message twice.
        const QSignalBlocker blocker(m_tabs);
        m_tabs->setCurrentWidget(page);
    }
    // ApplyPages may refuse a page other than the one on show, so the index has to follow the page
    // just brought forward.
    m_currentPage = m_tabs->currentIndex();
    if (!refusal.message.isEmpty())
        ShowMessageDialog(this, refusal.message.toStdString(), MSG_OK | MSG_ICON_EXCLAMATION, "");
    // The focus is set after the message has closed, so the user can type over the selected text
    // at once.
    refusal.field->setFocus();
    refusal.field->selectAll();
}

bool CPropertySheet::ApplyPages() {
    // The page on show first: that is the one the user is looking at.
    std::vector<CSheetPage*> order = m_pages;
    // With three pages and the second on show, the order becomes 1, 2, 0.
    std::rotate(order.begin(), order.begin() + m_currentPage, order.end());
    for (CSheetPage* page : order) {
        if (auto refusal = page->Check()) {
            Refuse(page, *refusal);
            return false;
        }
    }
    // Reached only once each page has passed, so a refusal never leaves some pages taken and
    // others not.
    TakePages();
    m_applyNow->setEnabled(false);
    return true;
}

void CPropertySheet::accept() {
    if (ApplyPages())
        QDialog::accept();
}
