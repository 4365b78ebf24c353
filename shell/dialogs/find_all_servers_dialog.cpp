/*
 * Searches the catalogue and keeps the hits in m_hits, with one list row for each hit in the same
 * order. FindNow empties both, opens the catalogue through the `open` action and fills them again;
 * Selected turns the current row's position back into a hit, and the buttons and commands work
 * from that. The rows must therefore stay in the order they were inserted: sorting the list would
 * pair rows with the wrong hits. OpenSelected closes the dialog before it passes the hit on, while
 * GetSelected leaves it open and, without a `get` action, starts this program again as a separate
 * process.
 */
#include "shell/dialogs/find_all_servers_dialog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_matcher.h"
#include "catalogue/catalogue_url.h"
#include "common/name_text.h"
#include "shell/dialogs/dialog_support.h"

namespace {

// The order must match the header labels set in the constructor; kColumnCount stays last so that
// it gives the number of columns.
enum Column { kServer, kPath, kSize, kDate, kDescription, kColumnCount };

QString Bytes(const std::string& text) {
    return QString::fromStdString(NameForDisplay(text));
}

// Either letter case marks a folder. A folder is listed with a closing slash and no size, and
// cannot be retrieved with Get.
bool IsFolder(const CatalogueHit& hit) {
    return hit.row.kind == 'd' || hit.row.kind == 'D';
}

} // namespace

CFindAllServersDialog::CFindAllServersDialog(QWidget* parent, Actions actions)
    : QDialog(parent), m_actions(std::move(actions)) {
    setWindowTitle(TableText(IDS_FIND_ALL_TITLE));
    m_named = new QLineEdit(this);
    m_named->setObjectName(QStringLiteral("named"));
    m_words = new QLineEdit(this);
    m_words->setObjectName(QStringLiteral("words"));
    m_server = new QLineEdit(this);
    m_server->setObjectName(QStringLiteral("server"));

    m_results = new QTreeWidget(this);
    m_results->setObjectName(QStringLiteral("results"));
    m_results->setRootIsDecorated(false);
    m_results->setUniformRowHeights(true);
    m_results->setColumnCount(kColumnCount);
    m_results->setHeaderLabels({TableText(IDS_FIND_ALL_COL_SERVER),
                                TableText(IDS_FIND_ALL_COL_PATH), TableText(IDS_FIND_ALL_COL_SIZE),
                                TableText(IDS_FIND_ALL_COL_DATE),
                                TableText(IDS_FIND_ALL_COL_DESCRIPTION)});
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    // Messages can contain server names and error texts; as plain text, characters such as "<" are
    // shown and not read as markup.
    m_status->setTextFormat(Qt::PlainText);

    m_find = DialogButton(this, IDS_FIND_ALL_FIND_NOW, "find");
    m_find->setDefault(true);
    m_open = DialogButton(this, IDS_FIND_ALL_OPEN, "open");
    m_get = DialogButton(this, IDS_FIND_ALL_GET, "get");
    QPushButton* close = DialogButton(this, IDS_FIND_ALL_CLOSE, "close");
    // The roles only affect where the buttons are placed, as each button's own clicked signal is
    // connected below.
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(m_find, QDialogButtonBox::ActionRole);
    buttons->addButton(m_open, QDialogButtonBox::ActionRole);
    buttons->addButton(m_get, QDialogButtonBox::ActionRole);
    buttons->addButton(close, QDialogButtonBox::RejectRole);
    connect(m_find, &QPushButton::clicked, this, &CFindAllServersDialog::FindNow);
    connect(m_open, &QPushButton::clicked, this, &CFindAllServersDialog::OpenSelected);
    connect(m_get, &QPushButton::clicked, this, &CFindAllServersDialog::GetSelected);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_results, &QTreeWidget::itemActivated, this, &CFindAllServersDialog::OpenSelected);
    connect(m_results, &QTreeWidget::currentItemChanged, this,
            &CFindAllServersDialog::EnableButtons);

    auto* form = new QFormLayout;
    form->addRow(TableText(IDS_FIND_ALL_NAMED), m_named);
    form->addRow(TableText(IDS_FIND_ALL_WORDS), m_words);
    form->addRow(TableText(IDS_FIND_ALL_SERVER), m_server);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_results, 1);
    layout->addWidget(m_status);
    layout->addWidget(buttons);
    resize(DialogUnitsX(this, 420), DialogUnitsY(this, 240));
    EnableButtons();
    m_named->setFocus();
}

void CFindAllServersDialog::FindNow() {
    m_results->clear();
    m_hits.clear();
    // Needed here as well as at the end, because the two failure paths return early and must leave
    // Open and Get disabled.
    EnableButtons();
    std::string error;
    // The catalogue is held only for this call and released on return. An unset `open` action is
    // handled like a failed one, with an empty reason.
    const std::unique_ptr<CCatalogue> catalogue = m_actions.open ? m_actions.open(error) : nullptr;
    if (!catalogue) {
        m_status->setText(QString::fromStdString(FormatString(IDS_CATALOGUE_CANNOT_OPEN, {error})));
        return;
    }
    CatalogueQuery query;
    query.named = m_named->text().toStdString();
    query.words = m_words->text().toStdString();
    query.server = m_server->text().toStdString();
    query.limit = kLimit;
    if (!catalogue->Find(query, m_hits)) {
        m_status->setText(QString::fromStdString(
            FormatString(IDS_CATALOGUE_CANNOT_SEARCH, {catalogue->Error()})));
        return;
    }
    QList<QTreeWidgetItem*> rows;
    for (const CatalogueHit& hit : m_hits) {
        auto* row = new QTreeWidgetItem;
        row->setText(kServer, Bytes(CatalogueServerName(hit.server)));
        // No separator is added between path and name, so the path must bring its own: "/pub/" and
        // the folder "docs" give "/pub/docs/".
        row->setText(kPath, Bytes(hit.path + hit.row.name + (IsFolder(hit) ? "/" : "")));
        if (!IsFolder(hit)) {
            row->setText(kSize, QString::number(hit.row.size));
            row->setTextAlignment(kSize, Qt::AlignRight | Qt::AlignVCenter);
        }
        // A hit without a known date leaves the cell blank; other dates are shown in local time.
        if (hit.row.date != kUnknownTime)
            row->setText(kDate, QDateTime::fromSecsSinceEpoch(hit.row.date)
                                    .toString(QStringLiteral("yyyy-MM-dd hh:mm")));
        row->setText(kDescription, QString::fromStdString(TextForDisplay(hit.row.description)));
        rows.append(row);
    }
    m_results->addTopLevelItems(rows);
    // The last column, the description, is left out: a tree's header stretches it over the
    // remaining width by default.
    for (int c = 0; c < kColumnCount - 1; ++c)
        m_results->resizeColumnToContents(c);
    // Making a row current signals EnableButtons, which looks the row up in m_hits; by now the
    // rows and hits match.
    if (!rows.isEmpty())
        m_results->setCurrentItem(rows.first());
    m_status->setText(QString::fromStdString(
        FormatString(IDS_CATALOGUE_FILES_FOUND, {std::to_string(m_hits.size())})));
    EnableButtons();
}

// With no current item the index is -1 and the result is null. The pointer leads into m_hits, so
// it is valid only until the next FindNow.
const CatalogueHit* CFindAllServersDialog::Selected() const {
    const int row = m_results->indexOfTopLevelItem(m_results->currentItem());
    return row >= 0 && static_cast<std::size_t>(row) < m_hits.size() ? &m_hits[row] : nullptr;
}

void CFindAllServersDialog::EnableButtons() {
    const CatalogueHit* hit = Selected();
    // Open needs a server file but accepts folders; Get refuses folders but does without a server
    // file.
    m_open->setEnabled(hit != nullptr && !hit->serverFile.empty());
    m_get->setEnabled(hit != nullptr && !IsFolder(*hit));
}

void CFindAllServersDialog::OpenSelected() {
    const CatalogueHit* hit = Selected();
    if (hit == nullptr)
        return;
    // Still reachable with the Open button disabled, since activating a row calls this method
    // directly.
    if (hit->serverFile.empty()) {
        m_status->setText(QString::fromStdString(FormatString(
            IDS_FIND_ALL_NO_SERVER_FILE, {NameForDisplay(CatalogueServerName(hit->server))})));
        return;
    }
    // Copied because `hit` points into m_hits; `openAt` thus gets a hit that does not depend on
    // the list while it works.
    const CatalogueHit chosen = *hit;
    accept();
    if (m_actions.openAt)
        m_actions.openAt(chosen);
}

// The dialog stays open, so several files can be fetched one after another from the same result
// list.
void CFindAllServersDialog::GetSelected() {
    const CatalogueHit* hit = Selected();
    if (hit == nullptr || IsFolder(*hit))
        return;
    if (m_actions.get)
        m_actions.get(*hit);
    else
        StartCatalogueGet(*hit);
}

// A hit of 2048 bytes is passed as "-get", its URL and "size:2048". The return value tells only
// whether the process started, not whether the file arrived.
bool StartCatalogueGet(const CatalogueHit& hit) {
    QProcess process;
    process.setProgram(QCoreApplication::applicationFilePath());
    // Each one argument: the URL is percent-encoded, so it holds no blank.
    process.setArguments({QStringLiteral("-get"), QString::fromStdString(CatalogueHitUrl(hit)),
                          QStringLiteral("size:") + QString::number(hit.row.size)});
    // The given environment replaces the inherited one, so it starts as a full copy and gets one
    // more variable. This program's own environment is not changed.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OSTRELLO_START_HIDDEN"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    // The child reads from the null device and so does not share this program's standard input.
    process.setStandardInputFile(QProcess::nullDevice());
    // A detached process lives on after `process` is destroyed at the end of this function and
    // after this program ends.
    return process.startDetached();
}
