/*
 * Shows found files one per row, in the order they were added until a heading is clicked.
 * AddResult keeps the texts both as shown and as raw bytes, with a date number and the sort key in
 * roles of their own; the static readers and the ordering of sizes and dates use these hidden
 * values. Column fitting is queued so that a batch of rows is measured together, and a drag is
 * passed to the onStartDrag callback.
 */
#include "archie/window/results_list.h"

#include <QApplication>
#include <QDate>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>

#include "archie/result_order.h"
#include "common/string_table.h"

namespace {

constexpr int kRawRole = Qt::UserRole; // the text as the server sent it
constexpr int kSortKeyRole = Qt::UserRole + 1;
constexpr int kDateRole = Qt::UserRole + 2; // the date as YYYYMMDD, for ordering

// Fitted to their contents, the name and URL columns grow no wider than this; their cells'
// tool tips hold the whole text.
constexpr int kMaxNameWidth = 260;
constexpr int kMaxUrlWidth = 420;

// A row orders by the sort column: sizes by their leading digits' values, dates by the day
// they name (the shown text has a two-digit year), every other column by its text in any
// letter case.
class CResultRow : public QTreeWidgetItem {
public:
    bool operator<(const QTreeWidgetItem& other) const override {
        // A row that is in no list has no sort column and is compared by column 0.
        const int column = treeWidget() != nullptr ? treeWidget()->sortColumn() : 0;
        if (column == CResultsList::kSize)
            return CompareSizeTexts(CResultsList::SizeText(this), CResultsList::SizeText(&other)) <
                   0;
        // As text, "01/02/98" would come before "31/01/98"; as numbers, 19980131 rightly comes
        // before 19980201.
        if (column == CResultsList::kModified)
            return data(column, kDateRole).toInt() < other.data(column, kDateRole).toInt();
        return QString::compare(text(column), other.text(column), Qt::CaseInsensitive) < 0;
    }
};

QString DateText(const ArchieDate& date) {
    // A date that QDate finds invalid, such as one with month 0, gives an empty text.
    return QDate(date.year, date.month, date.day).toString(QStringLiteral("dd/MM/yy"));
}

std::string Raw(const QTreeWidgetItem* row, int column) {
    const QByteArray bytes = row->data(column, kRawRole).toByteArray();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace

CResultsList::CResultsList(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    // Lets Qt measure one row and use its height for the rest, which keeps long lists quick.
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setSortingEnabled(false); // sorted on heading clicks, with the order of our own
    setColumnCount(kColumnCount);
    setHeaderLabels({QString::fromUtf8(LoadString(IDS_SOLVANE_COL_NAME)),
                     QString::fromUtf8(LoadString(IDS_SOLVANE_COL_SERVER)),
                     QString::fromUtf8(LoadString(IDS_SOLVANE_COL_SIZE)),
                     QString::fromUtf8(LoadString(IDS_SOLVANE_COL_MODIFIED)),
                     QString::fromUtf8(LoadString(IDS_SOLVANE_COL_URL))});
    const int widths[kColumnCount] = {120, 150, 120, 85, 250};
    for (int column = 0; column < kColumnCount; ++column)
        setColumnWidth(column, widths[column]);
    headerItem()->setTextAlignment(kSize, Qt::AlignRight | Qt::AlignVCenter);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(false);
    header()->setStretchLastSection(false);
    connect(header(), &QHeaderView::sectionClicked, this, &CResultsList::SortByColumn);
}

void CResultsList::AddResult(const ArchieResult& result, int sortKey, const QIcon& icon) {
    auto* row = new CResultRow;
    // In column order; the null holds the place of the date, which is written after the loop.
    const std::string* texts[] = {&result.name, &result.host, &result.size, nullptr, &result.url};
    for (int column = 0; column < kColumnCount; ++column) {
        if (texts[column] == nullptr)
            continue;
        row->setText(column, QString::fromStdString(*texts[column]));
        // fromStdString reads UTF-8 and replaces bytes that are not valid, so the shown text
        // cannot always be turned back into what was received. Url, Name and SizeText read this
        // copy instead.
        row->setData(column, kRawRole, QByteArray::fromStdString(*texts[column]));
    }
    row->setText(kModified, DateText(result.modified));
    // 5 March 1994 becomes 19940000 + 300 + 5 = 19940305, so comparing the numbers compares the
    // days.
    row->setData(kModified, kDateRole,
                 result.modified.year * 10000 + result.modified.month * 100 + result.modified.day);
    row->setToolTip(kName, row->text(kName));
    row->setToolTip(kUrl, row->text(kUrl));
    row->setTextAlignment(kSize, Qt::AlignRight | Qt::AlignVCenter);
    row->setIcon(kName, icon);
    row->setData(kName, kSortKeyRole, sortKey);
    // Goes to the end even after a sort, because automatic sorting is off: later rows stay there
    // until a heading is clicked again.
    addTopLevelItem(row);
    // The rows of one reply packet arrive together: the columns are fitted once they all are.
    if (!m_fitPending) {
        // While this is set, further rows queue nothing; FitColumns clears it, so the next batch
        // is fitted again.
        m_fitPending = true;
        QMetaObject::invokeMethod(this, &CResultsList::FitColumns, Qt::QueuedConnection);
    }
}

void CResultsList::FitColumns() {
    m_fitPending = false;
    for (int column = 0; column < kColumnCount; ++column) {
        resizeColumnToContents(column);
        // 0 means no limit. A URL column that needs 600 pixels is cut back to 420, while a server
        // column keeps its full width.
        const int cap = column == kName ? kMaxNameWidth : (column == kUrl ? kMaxUrlWidth : 0);
        if (cap > 0 && columnWidth(column) > cap)
            setColumnWidth(column, cap);
    }
}

void CResultsList::SortByColumn(int column) {
    if (column < 0 || column >= kColumnCount)
        return;
    // Clicking the heading of an ascending column turns it to descending; any other click,
    // including one on a descending column, sorts ascending.
    const bool ascending = !(column == m_sortColumn && m_sortAscending);
    // Override cursors stack, so this one needs its matching restore on every way out.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    header()->setSortIndicatorShown(true);
    sortItems(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    QGuiApplication::restoreOverrideCursor();
    m_sortColumn = column;
    m_sortAscending = ascending;
}

std::string CResultsList::Url(const QTreeWidgetItem* row) {
    return Raw(row, kUrl);
}

std::string CResultsList::Name(const QTreeWidgetItem* row) {
    return Raw(row, kName);
}

std::string CResultsList::SizeText(const QTreeWidgetItem* row) {
    return Raw(row, kSize);
}

int CResultsList::SortKey(const QTreeWidgetItem* row) {
    return row->data(kName, kSortKeyRole).toInt();
}

std::vector<std::string> CResultsList::Urls() const {
    std::vector<std::string> urls;
    // Takes every row, selected or not, from top to bottom as now sorted.
    for (int i = 0; i < topLevelItemCount(); ++i)
        urls.push_back(Url(topLevelItem(i)));
    return urls;
}

// Replaces Qt's own drag of the row's data, so with no callback set nothing is dragged.
void CResultsList::startDrag(Qt::DropActions) {
    if (onStartDrag)
        onStartDrag();
}
