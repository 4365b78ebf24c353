/*
 * Lists the files of a transfer queue, one row each, and hides itself when there are none.
 * ShowQueue is called again to bring the rows up to date: it finds each item's row by its id and
 * refills it in place through Fill, which takes the wording from StateText and ProgressText.
 */
#include "shell/panes/queue_pane.h"

#include <QHeaderView>
#include <algorithm>

#include "common/name_text.h"
#include "common/size_text.h"
#include "common/string_table.h"
#include "shell/table_text.h"
#include "transfer/transfer_queue.h"

namespace {

QString StateText(const QueueItem& item) {
    switch (item.state) {
    case QueueItemState::Waiting:
        return TableText(IDS_QUEUE_WAITING);
    case QueueItemState::Active:
        return TableText(IDS_QUEUE_ACTIVE);
    case QueueItemState::Done:
        return TableText(IDS_QUEUE_DONE);
    case QueueItemState::Failed:
        return QString::fromStdString(FormatString(IDS_QUEUE_FAILED, {item.error}));
    case QueueItemState::Skipped:
        return TableText(IDS_QUEUE_SKIPPED);
    }
    return {};
}

// What came of the file so far, in per cent of its listed size; empty while unknown.
QString ProgressText(const QueueItem& item) {
    // Tested before the sizes, so that a finished file of zero or unknown size also reads 100%.
    if (item.state == QueueItemState::Done || item.state == QueueItemState::Skipped)
        return QStringLiteral("100%");
    if (item.size <= 0 || item.bytes <= 0)
        return {};
    // Whole per cents, rounded down: 1500 of 4000 bytes gives 37%. The cap holds when more bytes
    // arrive than were listed.
    return QString::number(std::min<std::int64_t>(100, item.bytes * 100 / item.size)) + '%';
}

} // namespace

CQueuePane::CQueuePane(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("queuePane"));
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setHeaderLabels({TableText(IDS_QUEUE_COLUMN_FILE), TableText(IDS_QUEUE_COLUMN_SIZE),
                     TableText(IDS_QUEUE_COLUMN_PROGRESS), TableText(IDS_QUEUE_COLUMN_STATE)});
    // The file column takes the width the others leave, so the last column must not stretch as
    // well.
    header()->setSectionResizeMode(ColumnFile, QHeaderView::Stretch);
    header()->setStretchLastSection(false);
    hide();
}

void CQueuePane::ShowQueue(const CTransferQueue* queue) {
    // clear() deletes the row items, so the map that points to them is emptied with it.
    if (queue != m_shown) {
        clear();
        m_rows.clear();
        m_shown = queue;
    }
    if (queue == nullptr || queue->Items().empty()) {
        hide();
        return;
    }
    for (const QueueItem& item : queue->Items()) {
        // A reference into the map: an id not seen before yields null, and the row made for it is
        // stored by the assignment.
        QTreeWidgetItem*& row = m_rows[item.id];
        if (row == nullptr)
            row = new QTreeWidgetItem(this);
        Fill(*row, item);
    }
    show();
}

void CQueuePane::Fill(QTreeWidgetItem& row, const QueueItem& item) {
    // Shown as the views show names: invisible and reversing characters as escapes.
    row.setText(ColumnFile, QString::fromStdString(TextForDisplay(item.remotePath)));
    // A negative size means unknown and leaves the cell blank, while zero is shown as a size.
    row.setText(ColumnSize, item.size >= 0 ? QString::fromStdString(
                                                 SizeText(static_cast<std::uint64_t>(item.size)))
                                           : QString());
    row.setTextAlignment(ColumnSize, Qt::AlignRight | Qt::AlignVCenter);
    row.setText(ColumnProgress, ProgressText(item));
    row.setText(ColumnState, StateText(item));
}
