#include "shell/views/file_list_model.h"

#include <QDateTime>
#include <algorithm>
#include <filesystem>

#include "common/name_text.h"
#include "common/string_table.h"
#include "document/navlo_doc.h"
#include "shell/views/natural_name_order.h"
#include "sitemap/ftp_directory.h"
#include "sitemap/ftp_directory_link.h"
#include "sitemap/ftp_file_link.h"
#include "sitemap/name_compare.h"

namespace {

// Rows added during a refresh are shown this often, not one by one, or as soon as this many
// wait: sorting a larger batch into the list would hold the window up too long at a time.
constexpr int kFlushMs = 25;
constexpr std::size_t kFlushRows = 8192;
// A chain of folder links longer than this leads nowhere.
constexpr int kMaxLinkHops = 16;

const unsigned kHeadings[CFileListModel::kColumnCount] = {
    IDS_VIEW_COLUMN_NAME, IDS_VIEW_COLUMN_SIZE, IDS_VIEW_COLUMN_TYPE, IDS_VIEW_COLUMN_DESCRIPTION,
    IDS_VIEW_COLUMN_DATE};

QString ToQt(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

CFileListModel::CFileListModel(CnavloDoc& doc, const IFileTypeRegistry& types, QObject* parent)
    : QAbstractTableModel(parent), m_doc(doc), m_types(types) {
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(kFlushMs);
    connect(&m_flushTimer, &QTimer::timeout, this, &CFileListModel::FlushAdded);
}

CFileListModel::~CFileListModel() = default;

// --- Which folder, and which rows are still good ----------------------------------------------

CFTP_Directory* CFileListModel::Resolve(CFTP_FolderBase* folder) {
    for (int hops = 0; folder != nullptr && hops < kMaxLinkHops; ++hops) {
        if (folder->GetType() != NODE_FOLDER_LINK)
            return static_cast<CFTP_Directory*>(folder); // a folder or the server
        folder = static_cast<CFTP_DirectoryLink*>(folder)->ResolveTarget();
    }
    return nullptr;
}

bool CFileListModel::InSync() const {
    // The document keeps its current folder valid; ours is used only while it is the same.
    return m_doc.GetCurrentFolder() == m_shown && Resolve(m_shown) == m_directory;
}

CFTP_FileBase* CFileListModel::StillShown(const CFTP_FileBase* file,
                                          const std::string& name) const {
    if (m_directory == nullptr || !InSync())
        return nullptr;
    CFTP_FileBase* found = m_directory->Files().Find(name);
    return found == file ? found : nullptr;
}

CFTP_FileBase* CFileListModel::FileAt(int row) const {
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return nullptr;
    CFTP_FileBase* file = StillShown(m_rows[row].file, m_rows[row].name);
    if (file == nullptr)
        ScheduleResync();
    return file;
}

bool CFileListModel::AllRowsLive() const {
    if (!InSync())
        return false;
    return std::all_of(m_rows.begin(), m_rows.end(), [this](const Row& row) {
        return m_directory && m_directory->Files().Find(row.name) == row.file;
    });
}

void CFileListModel::ScheduleResync() const {
    if (m_resyncQueued)
        return;
    m_resyncQueued = true;
    auto* self = const_cast<CFileListModel*>(this);
    QMetaObject::invokeMethod(
        self, [self] { self->Resync(); }, Qt::QueuedConnection);
}

void CFileListModel::Resync() {
    m_resyncQueued = false;
    emit aboutToResync();
    Refill();
    emit resynced();
}

void CFileListModel::ShowCurrentFolder() {
    Refill();
}

void CFileListModel::Refill() {
    m_flushTimer.stop();
    m_added.clear();
    beginResetModel();
    m_rows.clear();
    m_shown = m_doc.GetCurrentFolder();
    m_directory = Resolve(m_shown);
    RebuildTagMirror();
    if (m_directory) {
        m_rows.reserve(m_directory->GetFileCount());
        m_directory->Files().ForEach(
            [this](CFTP_FileBase& file) { m_rows.push_back(MakeRow(file)); });
        SortRows(m_rows);
    }
    endResetModel();
}

CFileListModel::Row CFileListModel::MakeRow(CFTP_FileBase& file) {
    Row row;
    row.file = &file;
    row.name = file.Name();
    row.nameKey = NaturalKeyNumber(row.name, 0);
    return row;
}

void CFileListModel::RebuildTagMirror() {
    m_tagged.clear();
    for (const CFTP_FileBase* file : m_doc.TaggedFiles())
        m_tagged.insert(file);
}

// --- Changes one file at a time ----------------------------------------------------------------

void CFileListModel::FileAdded(CFTP_FileBase* file) {
    if (file == nullptr)
        return;
    if (!InSync()) {
        ScheduleResync();
        return;
    }
    if (m_directory == nullptr || file->GetParent() != m_directory)
        return;
    // The folder now holds one file more than the rows: anything else means it changed behind
    // our back (a refresh that began without a hint), and is read again.
    if (m_rows.size() + m_added.size() + 1 != m_directory->GetFileCount()) {
        Resync();
        return;
    }
    m_added.push_back(MakeRow(*file));
    if (m_added.size() >= kFlushRows)
        FlushAdded();
    else if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

void CFileListModel::FlushAdded() {
    m_flushTimer.stop();
    if (m_added.empty())
        return;
    std::vector<Row> batch;
    batch.swap(m_added);
    auto live = [this](const Row& row) {
        return m_directory && m_directory->Files().Find(row.name) == row.file;
    };
    // The rows compared below must still be there: the new ones, the last old one, and all of
    // them when a merge reads more than their names.
    if (!InSync() || !std::all_of(batch.begin(), batch.end(), live) ||
        (!m_rows.empty() && !live(m_rows.back()))) {
        Resync();
        return;
    }
    SortRows(batch);
    const int before = static_cast<int>(m_rows.size());
    const int count = static_cast<int>(batch.size());
    const bool inOrder = m_rows.empty() || Compare(m_rows.back(), batch.front()) <= 0;
    if (!inOrder && m_sortColumn != kName && !AllRowsLive()) {
        Resync();
        return;
    }
    if (m_rows.capacity() < m_rows.size() + batch.size())
        m_rows.reserve(std::max(m_rows.size() + batch.size(), 2 * m_rows.capacity()));
    if (inOrder) { // the usual case: a server lists in name order
        beginInsertRows(QModelIndex(), before, before + count - 1);
        std::move(batch.begin(), batch.end(), std::back_inserter(m_rows));
        endInsertRows();
        return;
    }
    // Where each new row goes among the old ones (after those equal to it): a search that
    // gallops from the last place, so a batch costs O(k log(n/k)) comparisons rather than one
    // merge over all n rows.
    std::vector<int> at(batch.size());
    auto less = [this](const Row& a, const Row& b) { return Compare(a, b) < 0; };
    int from = 0;
    for (int k = 0; k < count; ++k) {
        const Row& row = batch[k];
        int step = 1;
        while (from + step <= before && !less(row, m_rows[from + step - 1])) {
            from += step;
            step *= 2;
        }
        const int last = std::min(from + step, before);
        from = static_cast<int>(
            std::upper_bound(m_rows.begin() + from, m_rows.begin() + last, row, less) -
            m_rows.begin());
        at[k] = from;
    }
    // The rows are added at the end, then moved into place as one reordering, so that the
    // selection follows its rows.
    beginInsertRows(QModelIndex(), before, before + count - 1);
    std::move(batch.begin(), batch.end(), std::back_inserter(m_rows));
    endInsertRows();
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::move(m_rows.begin() + before, m_rows.end(), batch.begin());
    // From the back: the old rows after a new one's place move up by the new rows before them.
    int oldEnd = before;
    for (int k = count - 1; k >= 0; --k) {
        std::move_backward(m_rows.begin() + at[k], m_rows.begin() + oldEnd,
                           m_rows.begin() + oldEnd + k + 1);
        m_rows[at[k] + k] = std::move(batch[k]);
        oldEnd = at[k];
    }
    EndReorder([&](int row) {
        if (row >= before)
            return at[row - before] + (row - before);
        // An old row moves up by the new rows placed at or before it.
        return row + static_cast<int>(std::upper_bound(at.begin(), at.end(), row) - at.begin());
    });
}

void CFileListModel::FileRemoved(const CFTP_FileBase* file) {
    std::erase_if(m_added, [file](const Row& row) { return row.file == file; });
    m_tagged.erase(file);
    // Addresses are compared, never followed: the file may be on its way out.
    auto it = std::find_if(m_rows.begin(), m_rows.end(),
                           [file](const Row& row) { return row.file == file; });
    if (it == m_rows.end())
        return;
    const int row = static_cast<int>(it - m_rows.begin());
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.erase(it);
    endRemoveRows();
}

void CFileListModel::LocalCopyChanged(const CFTP_FileBase* file) {
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].file == file) {
            m_rows[i].copyMarks = -1;
            EmitRowChanged(static_cast<int>(i), {MarksRole});
        }
}

void CFileListModel::FileChanged(const CFTP_FileBase* file) {
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].file == file)
            EmitRowChanged(static_cast<int>(i), {Qt::DisplayRole});
}

int CFileListModel::RowOf(const CFTP_FileBase* file) {
    FlushAdded();
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].file == file)
            return FileAt(static_cast<int>(i)) == file ? static_cast<int>(i) : -1;
    return -1;
}

void CFileListModel::EmitRowChanged(int row, const QList<int>& roles) {
    emit dataChanged(index(row, 0), index(row, kColumnCount - 1), roles);
}

// --- Marks -----------------------------------------------------------------------------------

int CFileListModel::CopyMarks(const Row& row) const {
    if (row.copyMarks < 0) {
        int marks = 0;
        const std::string& local = row.file->GetLocalPath();
        std::error_code error;
        // A copy deleted from the disk is no copy.
        if (!local.empty() && std::filesystem::exists(local, error))
            marks = row.file->GetLocalTime() < row.file->GetDate() ? kOutOfDate : kLocalCopy;
        row.copyMarks = static_cast<std::int8_t>(marks);
    }
    return row.copyMarks;
}

int CFileListModel::MarksAt(int row) const {
    CFTP_FileBase* file = FileAt(row);
    if (file == nullptr)
        return 0;
    return (m_tagged.count(file) ? kTagged : 0) | CopyMarks(m_rows[row]);
}

void CFileListModel::SetTagged(const std::vector<int>& rows, bool tagged) {
    RebuildTagMirror(); // the document may have dropped some since the last fill
    int first = -1, last = -1;
    for (int row : rows) {
        CFTP_FileBase* file = FileAt(row);
        if (file == nullptr)
            continue;
        if (tagged) {
            if (m_tagged.insert(file).second)
                m_doc.TagFile(file);
        } else if (m_tagged.erase(file) != 0) {
            m_doc.UntagFile(file);
        }
        first = first < 0 ? row : std::min(first, row);
        last = std::max(last, row);
    }
    if (last >= 0)
        emit dataChanged(index(first, 0), index(last, 0), {MarksRole});
}

void CFileListModel::TagAll() {
    FlushAdded();
    std::vector<int> rows(m_rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<int>(i);
    SetTagged(rows, true);
}

void CFileListModel::UntagAll() {
    m_doc.UntagAll();
    m_tagged.clear();
    if (!m_rows.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {MarksRole});
}

// --- Cells -----------------------------------------------------------------------------------

const CFileTypeCache::Entry& CFileListModel::TypeOf(const Row& row) const {
    if (row.type == nullptr) {
        if (row.file->GetType() == NODE_FILE_LINK) {
            // A link has the type of the file it names.
            const CFTP_FileBase* target = static_cast<CFTP_FileLink*>(row.file)->ResolveTarget();
            row.type = target ? &m_types.ForName(target->Name()) : &m_types.Unknown();
        } else {
            row.type = &m_types.ForName(row.name);
        }
    }
    return *row.type;
}

QString CFileListModel::TypeNameAt(int row) const {
    return FileAt(row) ? TypeOf(m_rows[row]).name : QString();
}

int CFileListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CFileListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant CFileListModel::Display(const Row& row, const CFTP_FileBase& file, int column) const {
    switch (column) {
    case kName:
        return QString::fromStdString(NameForDisplay(file.Name()));
    case kSize: {
        // Rounded up: a file of a few bytes is not shown as empty.
        const std::int64_t size = file.GetSize();
        return ToQt(
            FormatString(IDS_VIEW_SIZE_KB, {std::to_string(size / 1024 + (size % 1024 != 0))}));
    }
    case kType:
        return TypeOf(row).name;
    case kDescription:
        return ToQt(file.GetDescription());
    case kDate:
        if (file.GetDate() == kUnknownTime)
            return QString();
        return QDateTime::fromSecsSinceEpoch(file.GetDate())
            .toString(QStringLiteral("dd/MM/yy HH:mm"));
    default:
        return {};
    }
}

QVariant CFileListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(m_rows.size()))
        return {};
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (const CFTP_FileBase* file = FileAt(index.row()))
            return Display(m_rows[index.row()], *file, column);
        return {};
    case Qt::DecorationRole:
        if (column == kName && FileAt(index.row()))
            return m_types.IconOf(TypeOf(m_rows[index.row()]));
        return {};
    case MarksRole:
        return MarksAt(index.row());
    case Qt::TextAlignmentRole:
        return column == kSize ? int(Qt::AlignRight | Qt::AlignVCenter)
                               : int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

bool CFileListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || index.column() != kName)
        return false;
    CFTP_FileBase* file = FileAt(index.row());
    if (file == nullptr)
        return false;
    // In the name's own encoding: an unchanged Latin-1 name must not become a rename to UTF-8.
    const std::string text = NameFromDisplay(value.toString().toStdString(), file->Name());
    if (text.empty())
        return false;
    // The row shows the new name once the server has taken it and the site map has it.
    if (text != file->Name())
        m_doc.RenameObject(file, text);
    return true;
}

QVariant CFileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return ToQt(std::string(LoadString(kHeadings[section])));
    if (role == Qt::TextAlignmentRole)
        return section == kSize ? int(Qt::AlignRight | Qt::AlignVCenter)
                                : int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags CFileListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Rows can be dragged: the file list makes the drag (CFileListDrag).
    Qt::ItemFlags flags =
        Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren | Qt::ItemIsDragEnabled;
    if (index.column() == kName)
        flags |= Qt::ItemIsEditable;
    return flags;
}

// --- Sorting ---------------------------------------------------------------------------------

int CFileListModel::Compare(const Row& a, const Row& b) const {
    int result = 0;
    switch (m_sortColumn) {
    case kName:
        if (a.nameKey == b.nameKey)
            result = NaturalNameOrder(a.name, b.name);
        else
            result = a.nameKey < b.nameKey ? -1 : 1;
        break;
    case kSize: {
        const std::int64_t x = a.file->GetSize(), y = b.file->GetSize();
        result = x < y ? -1 : (x > y ? 1 : 0);
        break;
    }
    case kType:
        result = TypeOf(a).sortKey.compare(TypeOf(b).sortKey);
        break;
    case kDescription:
        result = CompareNoCase(a.file->GetDescription(), b.file->GetDescription());
        break;
    case kDate:
        result =
            a.file->GetDate() < b.file->GetDate() ? -1 : (a.file->GetDate() > b.file->GetDate());
        break;
    default:
        break;
    }
    return m_descending ? -result : result;
}

void CFileListModel::SortRows(std::vector<Row>& rows) const {
    // Rows equal in the sorted column stand as they would after a sort of a list in name order.
    std::vector<SortKey> keys = SortKeys(rows, kName);
    std::sort(keys.begin(), keys.end(),
              [](const SortKey& a, const SortKey& b) { return CompareKeys(false, a, b) < 0; });
    std::vector<Row> sorted;
    sorted.reserve(rows.size());
    for (const SortKey& key : keys)
        sorted.push_back(std::move(rows[key.row]));
    rows.swap(sorted);
    if (m_sortColumn == kName && !m_descending)
        return;
    std::stable_sort(rows.begin(), rows.end(),
                     [this](const Row& a, const Row& b) { return Compare(a, b) < 0; });
}

int CFileListModel::CompareKeys(bool noCase, const SortKey& a, const SortKey& b) {
    if (!a.hasText)
        return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    if (a.number != b.number) // the packed bytes after the common prefix
        return static_cast<std::uint64_t>(a.number) < static_cast<std::uint64_t>(b.number) ? -1 : 1;
    if (a.name) {
        if (a.low != b.low)
            return a.low < b.low ? -1 : 1;
        return NaturalNameOrder(a.text, b.text);
    }
    if (noCase)
        return CompareNoCase(a.text, b.text);
    const int result = a.text.compare(b.text);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

void CFileListModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= kColumnCount)
        return;
    FlushAdded();
    m_sortColumn = column;
    m_descending = order == Qt::DescendingOrder;
    // Only names are read to sort by name: a stale row sorts by its name and is dropped when
    // it is next read. Other columns read the files, which must all be there.
    if (column != kName ? !AllRowsLive() : !InSync()) {
        Resync(); // reads the folder again, in the new order
        return;
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<SortKey> keys = SortKeys(m_rows, column);
    const bool noCase = column == kDescription;
    auto compare = [noCase](const SortKey& a, const SortKey& b) {
        return CompareKeys(noCase, a, b);
    };
    const int direction = m_descending ? -1 : 1;
    // A second click on a heading: the rows are already in the other order, so turning them
    // round, and equal runs back again, is the stable sort in O(n).
    const bool reversed =
        std::is_sorted(keys.begin(), keys.end(), [&](const SortKey& a, const SortKey& b) {
            return direction * compare(a, b) > 0;
        });
    if (reversed) {
        std::reverse(keys.begin(), keys.end());
        for (auto run = keys.begin(); run != keys.end();) {
            auto end = std::find_if(run + 1, keys.end(),
                                    [&](const SortKey& key) { return compare(*run, key) != 0; });
            std::reverse(run, end);
            run = end;
        }
    } else {
        std::stable_sort(keys.begin(), keys.end(), [&](const SortKey& a, const SortKey& b) {
            return direction * compare(a, b) < 0;
        });
    }
    std::vector<Row> sorted;
    sorted.reserve(m_rows.size());
    std::vector<int> newRowOf(m_rows.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        newRowOf[keys[i].row] = static_cast<int>(i);
        sorted.push_back(std::move(m_rows[keys[i].row]));
    }
    m_rows.swap(sorted);
    EndReorder([&newRowOf](int row) { return newRowOf[row]; });
}

std::vector<CFileListModel::SortKey> CFileListModel::SortKeys(const std::vector<Row>& rows,
                                                              int column) const {
    // The keys are read once per row: a link's size or a type costs a look-up.
    std::vector<SortKey> keys(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SortKey& key = keys[i];
        key.row = static_cast<std::uint32_t>(i);
        switch (column) {
        case kName:
            key.text = row.name;
            key.hasText = key.name = true;
            break;
        case kSize:
            key.number = row.file->GetSize();
            break;
        case kType:
            key.text = TypeOf(row).sortKey;
            key.hasText = true;
            break;
        case kDescription:
            key.text = row.file->GetDescription();
            key.hasText = true;
            break;
        default:
            key.number = row.file->GetDate();
            break;
        }
    }
    if (keys.empty() || !keys.front().hasText)
        return keys;
    // Texts are compared by the eight bytes after the prefix they all share, packed into a
    // number, before the texts themselves are read: most comparisons then touch no string.
    // Names take sixteen bytes of their natural keys: numbers in them make keys longer.
    const std::string_view first = keys.front().text;
    std::size_t shared = first.size();
    if (column == kName) {
        for (const SortKey& key : keys)
            shared = NaturalSharedPrefix(key.text, first, shared);
        for (SortKey& key : keys) {
            const NaturalKeyNumbers numbers = NaturalKeyNumber(key.text, shared);
            key.number = static_cast<std::int64_t>(numbers.high);
            key.low = numbers.low;
        }
        return keys;
    }
    const bool noCase = column == kDescription;
    auto at = [noCase](std::string_view text, std::size_t i) -> std::uint8_t {
        const auto c = static_cast<std::uint8_t>(text[i]);
        return noCase && c >= 'A' && c <= 'Z' ? static_cast<std::uint8_t>(c + ('a' - 'A')) : c;
    };
    for (const SortKey& key : keys) {
        const std::string_view text = key.text;
        std::size_t i = 0;
        while (i < shared && i < text.size() && at(text, i) == at(first, i))
            ++i;
        shared = i;
    }
    for (SortKey& key : keys) {
        const std::string_view text = key.text;
        std::uint64_t packed = 0;
        for (std::size_t i = shared; i < shared + 8; ++i)
            packed = (packed << 8) | (i < text.size() ? at(text, i) : 0);
        key.number = static_cast<std::int64_t>(packed);
    }
    return keys;
}

void CFileListModel::SortBy(int column) {
    const bool descending = column == m_sortColumn && !m_descending;
    sort(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void CFileListModel::EndReorder(const std::function<int(int)>& newRowOf) {
    QModelIndexList from = persistentIndexList(), to;
    to.reserve(from.size());
    for (const QModelIndex& index : from)
        to.append(this->index(newRowOf(index.row()), index.column()));
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
