#pragma once

#include <QTreeWidget>
#include <cstdint>
#include <unordered_map>

class CTransferQueue;
struct QueueItem;

// The transfer queue under the views: a row per file with its remote path, size, progress and
// state, in the queue's order. Hidden until a queue has files.
class CQueuePane : public QTreeWidget {
    Q_OBJECT
public:
    enum Column { ColumnFile, ColumnSize, ColumnProgress, ColumnState };

    explicit CQueuePane(QWidget* parent = nullptr);

    // Shows the queue as it is now; null clears the pane and hides it.
    void ShowQueue(const CTransferQueue* queue);

private:
    void Fill(QTreeWidgetItem& row, const QueueItem& item);

    std::unordered_map<std::uint32_t, QTreeWidgetItem*> m_rows; // by the queue's item id
    const CTransferQueue* m_shown = nullptr;
};
