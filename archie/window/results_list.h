#pragma once

#include <QTreeWidget>
#include <functional>
#include <string>

#include "archie/archie_result.h"

class QIcon;

// The results list: one row per distinct file, in the columns below. A row keeps the texts as
// the server sent them (bytes, not necessarily UTF-8) for Get File, the drag and the clipboard.
class CResultsList : public QTreeWidget {
    Q_OBJECT

public:
    enum Column { kName, kServer, kSize, kModified, kUrl, kColumnCount };

    explicit CResultsList(QWidget* parent = nullptr);

    // Appends a row after the rows there are; `sortKey` is the distinct count it made. The
    // columns are fitted to their contents once control is back in the event loop, so a
    // whole batch of rows costs one fitting.
    void AddResult(const ArchieResult& result, int sortKey, const QIcon& icon);
    // Fits every column to its contents and heading; name and URL have a cap.
    void FitColumns();

    // A column heading clicked: ascending, unless that column was sorted ascending last.
    void SortByColumn(int column);
    int LastSortColumn() const { return m_sortColumn; }
    bool LastSortAscending() const { return m_sortAscending; }

    // A row's texts as the server sent them.
    static std::string Url(const QTreeWidgetItem* row);
    static std::string Name(const QTreeWidgetItem* row);
    static std::string SizeText(const QTreeWidgetItem* row);
    static int SortKey(const QTreeWidgetItem* row);
    // Every row's URL, in list order.
    std::vector<std::string> Urls() const;

    // Called instead of Qt's own drag of the rows.
    std::function<void()> onStartDrag;

protected:
    void startDrag(Qt::DropActions supportedActions) override;

private:
    int m_sortColumn = -1;
    bool m_sortAscending = true;
    bool m_fitPending = false; // a FitColumns call is queued
};
