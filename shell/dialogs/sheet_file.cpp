#include "shell/dialogs/sheet_file.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "common/string_table.h"
#include "shell/dialogs/dialog_support.h"
#include "shell/dialogs/file_prop_general.h"
#include "shell/dialogs/file_prop_server.h"
#include "shell/dialogs/file_prop_statistics.h"
#include "shell/dialogs/message_dialog.h"
#include "sitemap/document/navlo_doc.h"
#include "sitemap/ftp_directory_link.h"
#include "sitemap/message_host.h"

namespace {

QString ToQt(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The table's text `id`, a printf format, filled in with `args`.
template <class... Args> QString FormatTable(unsigned id, Args... args) {
    const std::string format(LoadString(id));
    char text[256] = {};
    std::snprintf(text, sizeof text, format.c_str(), args...);
    return QString::fromUtf8(text);
}

// A node's date as the sheets show it; empty when it is not known.
QString DateText(CTime date) {
    if (date == kUnknownTime)
        return {};
    return QDateTime::fromSecsSinceEpoch(date).toString(QStringLiteral("dd/MM/yy HH:mm"));
}

QString FolderPath(const CFTP_FolderBase* folder) {
    std::string path;
    if (folder)
        folder->GetPath(path);
    return ToQt(path);
}

unsigned TitleOf(const CFTP_Node* object) {
    switch (object->GetType()) {
    case NODE_SERVER:
        return IDS_SERVER_PROPERTIES;
    case NODE_FOLDER:
    case NODE_FOLDER_LINK:
        return IDS_FOLDER_PROPERTIES;
    default:
        return IDS_FILE_PROPERTIES;
    }
}

} // namespace

FilePropFacts CSheetFile::FactsOf(CnavloDoc& doc, CFTP_Node* object, const QIcon& icon,
                                  const QString& fileType) {
    FilePropFacts facts;
    facts.icon = icon;
    std::string name;
    object->GetName(name);
    facts.name = ToQt(name);
    facts.description = object->GetDescription();
    facts.date = DateText(object->GetDate());
    if (!object->IsFolder()) {
        const auto* file = static_cast<const CFTP_FileBase*>(object);
        facts.type = fileType;
        facts.location = FolderPath(file->GetParent());
        facts.sizeLabel = IDS_PROP_SIZE_LABEL;
        facts.size = FormatTable(IDS_PROP_SIZE_BYTES, static_cast<long>(file->GetSize()));
        facts.dateLabel = IDS_PROP_DATE_LABEL;
        return facts;
    }
    auto* folder = static_cast<CFTP_FolderBase*>(object);
    switch (object->GetType()) {
    case NODE_SERVER:
        facts.type = TableText(IDS_PROP_TYPE_SERVER);
        break;
    case NODE_FOLDER_LINK:
        facts.type = TableText(IDS_PROP_TYPE_LINK_TO) +
                     ToQt(static_cast<const CFTP_DirectoryLink*>(object)->GetTarget());
        break;
    default:
        facts.type = TableText(IDS_PROP_TYPE_FOLDER);
        break;
    }
    if (object->GetParent())
        facts.location = FolderPath(object->GetParent());
    else if (const CFTP_Server* server = doc.GetServer())
        facts.location = ToQt(server->Settings().address);
    facts.sizeLabel = IDS_PROP_CONTAINS_LABEL;
    facts.size = FormatTable(IDS_PROP_CONTENTS, static_cast<int>(folder->GetFolderCount()),
                             static_cast<int>(folder->GetFileCount()));
    facts.dateLabel = IDS_PROP_REFRESHED_LABEL;
    return facts;
}

CSheetFile::CSheetFile(QWidget* parent, CnavloDoc& doc, CFTP_Node* object, const QIcon& icon,
                       const QString& fileType)
    : QDialog(parent) {
    setWindowTitle(TableText(TitleOf(object)));

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("pages"));
    m_general = new CFilePropGeneral(m_tabs, FactsOf(doc, object, icon, fileType));
    m_tabs->addTab(m_general, TableText(IDS_OPT_TAB_GENERAL));
    m_pages = {m_general};
    CFTP_Server* server = doc.GetServer();
    if (server != nullptr && object == server) {
        m_server = new CFilePropServer(m_tabs, doc);
        m_statistics = new CFilePropStatistics(m_tabs, server->Statistics());
        m_tabs->addTab(m_server, TableText(IDS_OPT_TAB_CONNECTION));
        m_tabs->addTab(m_statistics, TableText(IDS_PROP_TAB_STATISTICS));
        m_pages.push_back(m_server);
        m_pages.push_back(m_statistics);
    }

    QDialogButtonBox* buttons = OkCancelButtons(this, QDialogButtonBox::Apply);
    m_applyNow = buttons->button(QDialogButtonBox::Apply);
    m_applyNow->setText(TableText(IDS_OPT_BUTTON_APPLY_NOW));
    m_applyNow->setObjectName(QStringLiteral("applyNow"));
    m_applyNow->setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &CSheetFile::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSheetFile::reject);
    connect(m_applyNow, &QPushButton::clicked, this, &CSheetFile::ApplyPages);
    connect(m_tabs, &QTabWidget::currentChanged, this, &CSheetFile::OnTabChanged);
    for (CFilePropPage* page : m_pages)
        connect(page, &CFilePropPage::Modified, this, [this] { m_applyNow->setEnabled(true); });
}

const std::string& CSheetFile::Description() const {
    return m_general->Description();
}

void CSheetFile::OnTabChanged(int index) {
    CFilePropPage* left = m_pages[static_cast<std::size_t>(m_currentPage)];
    if (auto refusal = left->Check()) {
        Refuse(left, *refusal);
        return;
    }
    m_currentPage = index;
}

void CSheetFile::Refuse(CFilePropPage* page, const PageRefusal& refusal) {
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

bool CSheetFile::ApplyPages() {
    // The page on show first: that is the one the user is looking at.
    std::vector<CFilePropPage*> order = m_pages;
    std::rotate(order.begin(), order.begin() + m_currentPage, order.end());
    for (CFilePropPage* page : order) {
        if (auto refusal = page->Check()) {
            Refuse(page, *refusal);
            return false;
        }
    }
    for (CFilePropPage* page : m_pages)
        page->Apply();
    m_applied = true;
    m_applyNow->setEnabled(false);
    return true;
}

void CSheetFile::accept() {
    if (ApplyPages())
        QDialog::accept();
}

bool RunPropertiesSheet(QWidget* parent, CnavloDoc& doc, CFTP_Node* object, const QIcon& icon,
                        const QString& fileType, std::string& description) {
    CSheetFile sheet(parent, doc, object, icon, fileType);
    sheet.exec();
    if (!sheet.Applied())
        return false;
    description = sheet.Description();
    return true;
}
