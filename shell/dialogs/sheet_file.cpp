/*
 * Gathers what the General page shows of a site-map object and runs the property sheet around it.
 * FactsOf turns the node into display texts before the page is built; the constructor adds two
 * more pages when the object is the document's own server. When the sheet takes its pages, each
 * one applies its own values, and RunPropertiesSheet then hands the description back to the caller
 * instead of writing it to the node.
 */
#include "shell/dialogs/sheet_file.h"

#include <QDateTime>
#include <QTabWidget>
#include <cstdio>

#include "common/name_text.h"
#include "common/string_table.h"
#include "document/navlo_doc.h"
#include "shell/dialogs/dialog_support.h"
#include "shell/dialogs/file_prop_general.h"
#include "shell/dialogs/file_prop_server.h"
#include "shell/dialogs/file_prop_statistics.h"
#include "sitemap/ftp_directory_link.h"

namespace {

QString ToQt(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The table's text `id`, a printf format, filled in with `args`.
template <class... Args> QString FormatTable(unsigned id, Args... args) {
    // The arguments go through C varargs, so their types must match the placeholders in the
    // table's text; callers cast to long long or int for that reason.
    const std::string format(LoadString(id));
    char text[256] = {};
    // Longer results are cut to 255 bytes plus the terminator.
    std::snprintf(text, sizeof text, format.c_str(), args...);
    return QString::fromUtf8(text);
}

// A node's date as the sheets show it; empty when it is not known.
QString DateText(CTime date) {
    if (date == kUnknownTime)
        return {};
    // Shown in local time with a two-digit year: 5 March 2024, 14:07 reads "05/03/24 14:07".
    return QDateTime::fromSecsSinceEpoch(date).toString(QStringLiteral("dd/MM/yy HH:mm"));
}

QString FolderPath(const CFTP_FolderBase* folder) {
    std::string path;
    // A null folder gives an empty path, so callers can pass a parent without testing it.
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
    facts.name = QString::fromStdString(NameForDisplay(name));
    facts.description = object->GetDescription();
    facts.date = DateText(object->GetDate());
    // Files return early; past this block the object is known to be a folder, which the cast to
    // CFTP_FolderBase relies on.
    if (!object->IsFolder()) {
        const auto* file = static_cast<const CFTP_FileBase*>(object);
        facts.type = fileType;
        facts.location = FolderPath(file->GetParent());
        facts.sizeLabel = IDS_PROP_SIZE_LABEL;
        facts.size = FormatTable(IDS_PROP_SIZE_BYTES, static_cast<long long>(file->GetSize()));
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
    // An object without a parent shows the server's address as its location, or nothing when the
    // document has no server.
    if (object->GetParent())
        facts.location = FolderPath(object->GetParent());
    else if (const CFTP_Server* server = doc.GetServer())
        facts.location = ToQt(server->Settings().address);
    facts.sizeLabel = IDS_PROP_CONTAINS_LABEL;
    facts.size = FormatTable(IDS_PROP_CONTENTS, static_cast<int>(folder->GetFolderCount()),
                             static_cast<int>(folder->GetFileCount()));
    // For folders and servers the same date is labelled as the time of the last refresh.
    facts.dateLabel = IDS_PROP_REFRESHED_LABEL;
    return facts;
}

CSheetFile::CSheetFile(QWidget* parent, CnavloDoc& doc, CFTP_Node* object, const QIcon& icon,
                       const QString& fileType)
    : CPropertySheet(parent, TitleOf(object)) {
    m_general = new CFilePropGeneral(Tabs(), FactsOf(doc, object, icon, fileType));
    AddPage(m_general, IDS_OPT_TAB_GENERAL);
    CFTP_Server* server = doc.GetServer();
    // Compares identity, not type; for other objects m_server and m_statistics stay null, and
    // TakePages skips them.
    if (server != nullptr && object == server) {
        m_server = new CFilePropServer(Tabs(), doc);
        m_statistics = new CFilePropStatistics(Tabs(), server->Statistics());
        AddPage(m_server, IDS_OPT_TAB_CONNECTION);
        AddPage(m_statistics, IDS_PROP_TAB_STATISTICS);
    }
}

const std::string& CSheetFile::Description() const {
    return m_general->Description();
}

void CSheetFile::TakePages() {
    for (CFilePropPage* page :
         {static_cast<CFilePropPage*>(m_general), static_cast<CFilePropPage*>(m_server),
          static_cast<CFilePropPage*>(m_statistics)})
        if (page != nullptr)
            page->Apply();
    // Never reset, so Apply Now followed by Cancel still counts as applied.
    m_applied = true;
}

bool RunPropertiesSheet(QWidget* parent, CnavloDoc& doc, CFTP_Node* object, const QIcon& icon,
                        const QString& fileType, std::string& description) {
    CSheetFile sheet(parent, doc, object, icon, fileType);
    // The result of exec() doesn't matter: Applied() also covers Apply Now before a Cancel. When
    // nothing was applied, `description` is left untouched.
    sheet.exec();
    if (!sheet.Applied())
        return false;
    description = sheet.Description();
    return true;
}
