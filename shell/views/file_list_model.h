#pragma once

#include <QAbstractTableModel>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "shell/views/file_type_cache.h"
#include "shell/views/natural_name_order.h"

class CnavloDoc;
class CFTP_Directory;
class CFTP_FileBase;
class CFTP_FolderBase;
class IFileTypeRegistry;

// The files of the document's current folder (of its target, for a folder link), one row per
// file, in the order of the last sort. Built for folders of 100,000 files: rows are plain
// records made in one pass, shown with one reset, and sorted in O(n log n).
//
// A row keeps its file's address and name, and uses the address only while the folder shown
// still holds that very file under that name: files the site map drops without a hint (a
// refresh that did not list them again, a rename that replaced one) leave stale rows, which
// show nothing and make the model read the folder again. The document must outlive the model.
class CFileListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column : int { kName, kSize, kType, kDescription, kDate, kColumnCount };
    // The marks of a row (MarksRole): the tag, and the state of the local copy.
    enum Mark : int { kTagged = 1, kLocalCopy = 2, kOutOfDate = 4 };
    static constexpr int MarksRole = Qt::UserRole + 1;

    CFileListModel(CnavloDoc& doc, const IFileTypeRegistry& types, QObject* parent = nullptr);
    ~CFileListModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // The name column: a new name asks the document to rename the file; an empty one is refused.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Sorts by a column; rows that compare equal keep their order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // A click on column `column`: descending when it was sorted ascending last, else ascending.
    void SortBy(int column);
    int SortColumn() const { return m_sortColumn; }
    Qt::SortOrder SortOrder() const {
        return m_descending ? Qt::DescendingOrder : Qt::AscendingOrder;
    }

    // Shows the document's current folder from scratch (hints 1, 4 and others).
    void ShowCurrentFolder();
    // Reads the folder's rows again, keeping the selection (hint 6: a name changed).
    void Resync();
    // A file the document added (hint 3): rows for the folder shown are added in batches.
    void FileAdded(CFTP_FileBase* file);
    // Adds the rows held back by FileAdded now.
    void FlushAdded();
    // A file about to be deleted (hint 9): its row goes now.
    void FileRemoved(const CFTP_FileBase* file);
    // The file's local copy changed (hint 8).
    void LocalCopyChanged(const CFTP_FileBase* file);
    // A file's description changed.
    void FileChanged(const CFTP_FileBase* file);

    // The row of a file, or -1.
    int RowOf(const CFTP_FileBase* file);
    // The file of a row, or null when the row no longer stands for a file of the folder shown.
    CFTP_FileBase* FileAt(int row) const;
    // A file as FileAt gave it, still in the folder shown under the same name; else null.
    CFTP_FileBase* StillShown(const CFTP_FileBase* file, const std::string& name) const;
    int MarksAt(int row) const;
    // The address a row was made for, to be compared only (never followed): the file may be gone.
    const CFTP_FileBase* RowKey(int row) const {
        return row >= 0 && row < static_cast<int>(m_rows.size()) ? m_rows[row].file : nullptr;
    }

    // Tags or untags the files of some rows, in step with the document's tagged list.
    void SetTagged(const std::vector<int>& rows, bool tagged);
    void TagAll();
    void UntagAll();

    // The type of the file of a row (for the property sheet).
    QString TypeNameAt(int row) const;

signals:
    // Around a reset the model makes by itself, after it found stale rows: the view can keep
    // its selection across it.
    void aboutToResync();
    void resynced();

private:
    struct Row;
    // A row for a file of the folder shown.
    static Row MakeRow(CFTP_FileBase& file);
    struct Row {
        CFTP_FileBase* file = nullptr;
        std::string name;
        // The first bytes of the name's natural key: most comparisons by name end here.
        NaturalKeyNumbers nameKey;
        mutable const CFileTypeCache::Entry* type = nullptr;
        mutable std::int8_t copyMarks = -1; // kLocalCopy or kOutOfDate; -1: not looked at yet
    };

    // The folder whose files a folder (or a chain of folder links) shows; null when none.
    static CFTP_Directory* Resolve(CFTP_FolderBase* folder);
    bool InSync() const;
    void ScheduleResync() const;
    void Refill();
    bool AllRowsLive() const;
    void RebuildTagMirror();
    const CFileTypeCache::Entry& TypeOf(const Row& row) const;
    int CopyMarks(const Row& row) const;
    QVariant Display(const Row& row, const CFTP_FileBase& file, int column) const;
    // A row's key for sort(): a number, or a text with its first differing bytes packed in
    // `number` (the same for all rows up to the prefix all the texts share).
    // A row's key for sort(): a number, or a text with its first differing bytes packed in
    // `number` (the same for all rows up to the prefix all the texts share). For names, the
    // bytes are those of the natural key (NaturalKeyNumber).
    struct SortKey {
        std::uint32_t row = 0;
        std::int64_t number = 0;
        std::uint64_t low = 0; // names: the next eight bytes of the natural key
        std::string_view text;
        bool hasText = false;
        bool name = false;
    };
    std::vector<SortKey> SortKeys(const std::vector<Row>& rows, int column) const;
    // <0, 0, >0 for two keys of `rows`, ascending.
    static int CompareKeys(bool noCase, const SortKey& a, const SortKey& b);
    // Sorts rows by the current column and direction; `rows` must all be live.
    void SortRows(std::vector<Row>& rows) const;
    // <0, 0, >0 in the current order.
    int Compare(const Row& a, const Row& b) const;
    void EmitRowChanged(int row, const QList<int>& roles);
    // Ends a reordering begun with layoutAboutToBeChanged: the row that was at i is now at
    // newRowOf(i); selections and other kept indexes follow their rows.
    void EndReorder(const std::function<int(int)>& newRowOf);

    CnavloDoc& m_doc;
    mutable CFileTypeCache m_types;
    std::vector<Row> m_rows;
    std::vector<Row> m_added; // held back by FileAdded
    QTimer m_flushTimer;
    CFTP_FolderBase* m_shown = nullptr;    // the document's current folder when last read
    CFTP_Directory* m_directory = nullptr; // whose files are shown
    std::unordered_set<const CFTP_FileBase*> m_tagged; // the document's tagged list, for lookups
    int m_sortColumn = kName;
    bool m_descending = false;
    mutable bool m_resyncQueued = false;
};
