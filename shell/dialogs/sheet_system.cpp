#include "shell/dialogs/sheet_system.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "common/settings.h"
#include "shell/dialogs/dialog_support.h"
#include "shell/dialogs/message_dialog.h"
#include "shell/dialogs/page_system_connection.h"
#include "shell/dialogs/page_system_general.h"
#include "shell/dialogs/page_system_transfer.h"
#include "sitemap/message_host.h"

CSheetSystem::CSheetSystem(QWidget* parent, IProfile& profile, ICredentialStore* store,
                           std::function<void(bool)> showLogWindowChanged)
    : QDialog(parent), m_profile(profile), m_store(store),
      m_showLogWindowChanged(std::move(showLogWindowChanged)) {
    setWindowTitle(TableText(IDS_SYSTEM_PROPERTIES));

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("pages"));
    m_general = new CPageSystemGeneral(m_tabs);
    m_connection = new CPageSystemConnection(m_tabs);
    m_transfer = new CPageSystemTransfer(m_tabs);
    m_tabs->addTab(m_general, TableText(IDS_OPT_TAB_GENERAL));
    m_tabs->addTab(m_connection, TableText(IDS_OPT_TAB_CONNECTION));
    m_tabs->addTab(m_transfer, TableText(IDS_OPT_TAB_TRANSFER));
    m_pages = {m_general, m_connection, m_transfer};

    QDialogButtonBox* buttons = OkCancelButtons(this, QDialogButtonBox::Apply);
    m_applyNow = buttons->button(QDialogButtonBox::Apply);
    m_applyNow->setText(TableText(IDS_OPT_BUTTON_APPLY_NOW));
    m_applyNow->setObjectName(QStringLiteral("applyNow"));
    m_applyNow->setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &CSheetSystem::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSheetSystem::reject);
    connect(m_applyNow, &QPushButton::clicked, this, &CSheetSystem::ApplyPages);
    connect(m_tabs, &QTabWidget::currentChanged, this, &CSheetSystem::OnTabChanged);
    for (CSystemPage* page : m_pages)
        connect(page, &CSystemPage::Modified, this, [this] { m_applyNow->setEnabled(true); });
}

void CSheetSystem::OnTabChanged(int index) {
    CSystemPage* left = m_pages[static_cast<std::size_t>(m_currentPage)];
    if (auto refusal = left->Check()) {
        Refuse(left, *refusal);
        return;
    }
    m_currentPage = index;
}

void CSheetSystem::Refuse(CSystemPage* page, const PageRefusal& refusal) {
    {
        const QSignalBlocker blocker(m_tabs);
        m_tabs->setCurrentWidget(page);
    }
    m_currentPage = m_tabs->currentIndex();
    if (!refusal.message.isEmpty())
        ShowMessageDialog(this, refusal.message.toStdString(), MSG_OK | MSG_ICON_EXCLAMATION, "");
    refusal.field->setFocus();
    refusal.field->selectAll();
}

bool CSheetSystem::ApplyPages() {
    // The page on show first: that is the one the user is looking at.
    std::vector<CSystemPage*> order = m_pages;
    std::rotate(order.begin(), order.begin() + m_currentPage, order.end());
    for (CSystemPage* page : order) {
        if (auto refusal = page->Check()) {
            Refuse(page, *refusal);
            return false;
        }
    }

    NavloSettings settings = Settings();
    for (const CSystemPage* page : m_pages)
        page->CopyTo(settings);
    const bool logWindowChanged = settings.showLogWindow != Settings().showLogWindow;
    ApplySettings(settings);
    if (logWindowChanged && m_showLogWindowChanged)
        m_showLogWindowChanged(settings.showLogWindow);

    const SettingsResult saved = SaveSettings(m_profile, m_store);
    for (CSystemPage* page : m_pages)
        page->SetModified(false);
    m_applyNow->setEnabled(false);
    if (saved.password == SettingsResult::Password::NotStored)
        ShowMessageDialog(this, IDS_OTHER_PASSWORD_NOT_STORED, MSG_OK | MSG_ICON_EXCLAMATION,
                          saved.detail);
    return true;
}

void CSheetSystem::accept() {
    if (ApplyPages())
        QDialog::accept();
}

bool RunSystemOptions(QWidget* parent, IProfile& profile, ICredentialStore* store,
                      std::function<void(bool)> showLogWindowChanged) {
    CSheetSystem sheet(parent, profile, store, std::move(showLogWindowChanged));
    return sheet.exec() == QDialog::Accepted;
}
