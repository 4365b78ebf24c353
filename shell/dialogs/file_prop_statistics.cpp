/*
 * Builds a page from three rate labels, a three-column list and three radio buttons that choose
 * how the list is grouped. The constructor creates the widgets, gives each radio button the number
 * of its view and shows the first view itself; after that a click passes the button's number to
 * ShowView. ShowView fetches finished text rows from m_statistics, replaces the whole list with
 * them and fits the columns to the new contents.
 */
#include "shell/dialogs/file_prop_statistics.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "shell/dialogs/dialog_support.h"

namespace {

constexpr int kColumnWidth = 100;

QLabel* RateLabel(QWidget* parent, const std::string& text, const char* name) {
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

} // namespace

CFilePropStatistics::CFilePropStatistics(QWidget* parent,
                                         const std::deque<TransferStatistic>& records)
    : CFilePropPage(parent), m_statistics(records) {
    m_report = new QTreeWidget(this);
    m_report->setObjectName(QStringLiteral("report"));
    m_report->setRootIsDecorated(false);
    m_report->setUniformRowHeights(true);
    m_report->setSelectionMode(QAbstractItemView::SingleSelection);
    // Must come before the alignment loop: setting three labels is what gives the tree its three
    // columns, as a new QTreeWidget has only one.
    m_report->setHeaderLabels({TableText(IDS_STAT_COLUMN_DATE), TableText(IDS_STAT_COLUMN_RATE),
                               TableText(IDS_STAT_COLUMN_KB)});
    // With stretching on, the last column would take up the spare room and ignore the width that
    // ShowView sets.
    m_report->header()->setStretchLastSection(false);
    m_report->header()->setSectionsClickable(false);
    for (int column = 0; column < 3; ++column) {
        m_report->headerItem()->setTextAlignment(column, column == 0
                                                             ? Qt::AlignLeft | Qt::AlignVCenter
                                                             : Qt::AlignRight | Qt::AlignVCenter);
    }

    auto* options = new QGroupBox(TableText(IDS_STAT_OPTIONS), this);
    auto* optionsLayout = new QVBoxLayout(options);
    m_views = new QButtonGroup(this);
    // `view` becomes the button's id in the group, and idClicked hands that id to ShowView
    // unchanged, so it must be a View value.
    const struct {
        unsigned text;
        const char* name;
        int view;
    } choices[] = {{IDS_STAT_BY_DAY, "byDay", kByDay},
                   {IDS_STAT_BY_TIME, "byTime", kByTime},
                   {IDS_STAT_SHOW_ALL, "showAll", kShowAll}};
    for (const auto& choice : choices) {
        auto* button = new QRadioButton(TableText(choice.text), options);
        button->setObjectName(QLatin1String(choice.name));
        m_views->addButton(button, choice.view);
        optionsLayout->addWidget(button);
    }
    optionsLayout->addStretch(1);

    auto* lists = new QHBoxLayout;
    lists->addWidget(m_report, 1);
    lists->addWidget(options);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(RateLabel(this, m_statistics.MinimumText(), "minimumRate"));
    layout->addWidget(RateLabel(this, m_statistics.MaximumText(), "maximumRate"));
    layout->addWidget(RateLabel(this, m_statistics.AverageText(), "averageRate"));
    layout->addLayout(lists, 1);

    // idClicked answers only to the user's clicks, not to setChecked, so the first view has to be
    // filled by the direct call below.
    connect(m_views, &QButtonGroup::idClicked, this, &CFilePropStatistics::ShowView);
    m_views->button(kShowAll)->setChecked(true);
    ShowView(kShowAll);
}

void CFilePropStatistics::ShowView(int view) {
    std::vector<CTransferStatistics::Row> rows;
    switch (view) {
    case kByDay:
        rows = m_statistics.DayRows();
        break;
    case kByTime:
        rows = m_statistics.HourRows();
        break;
    // kShowAll comes here, as does a number that is no View.
    default:
        rows = m_statistics.AllRows();
        break;
    }
    m_report->clear();
    QList<QTreeWidgetItem*> items;
    for (const CTransferStatistics::Row& row : rows) {
        auto* item = new QTreeWidgetItem({QString::fromStdString(row.label),
                                          QString::fromStdString(row.rate),
                                          QString::fromStdString(row.kilobytes)});
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        items.append(item);
    }
    // The tree takes ownership of the items. They must be in it before the columns are measured
    // below.
    m_report->addTopLevelItems(items);
    // 100 pixels each, wider where this font needs more for a heading or a value; the list is
    // made wide enough to show them all, so that the last column is never cut.
    int columns = 0;
    for (int column = 0; column < m_report->columnCount(); ++column) {
        m_report->resizeColumnToContents(column);
        // The largest of three widths wins: a column whose values need 80 and whose heading needs
        // 130 gets 130; with 80 and 90 it gets 100.
        const int width = std::max({kColumnWidth, m_report->columnWidth(column),
                                    m_report->header()->sectionSizeHint(column)});
        m_report->setColumnWidth(column, width);
        columns += width;
    }
    // Columns of 100, 100 and 130 give 330, plus the frame on both sides and the scroll bar, which
    // is counted even while it is hidden. The minimum is set anew for each view.
    m_report->setMinimumWidth(columns + 2 * m_report->frameWidth() +
                              m_report->verticalScrollBar()->sizeHint().width());
}
