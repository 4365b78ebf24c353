#pragma once

#include "shell/dialogs/file_prop_page.h"
#include "sitemap/transfer_statistics.h"

class QButtonGroup;
class QLabel;
class QTreeWidget;

// The server's "Transfer Statistics" page: the minimum, maximum and average rates, and a list
// of every record, or of the records summed by weekday or by hour ("Show All" at first). The
// figures are worked out once, from the records as they are when the page is made.
class CFilePropStatistics : public CFilePropPage {
    Q_OBJECT

public:
    enum View { kByDay = 1, kByTime = 2, kShowAll = 3 };

    CFilePropStatistics(QWidget* parent, const std::deque<TransferStatistic>& records);

    void ShowView(int view);

private:
    CTransferStatistics m_statistics;
    QTreeWidget* m_report = nullptr;
    QButtonGroup* m_views = nullptr;
};
