#include "archie/window/archie_search_dlg.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <new>

#include "archie/archie_hosts_file.h"
#include "archie/archie_server.h"
#include "archie/result_order.h"
#include "archie/window/catalogue_results.h"
#include "archie/window/navlo_start.h"
#include "archie/window/results_list.h"
#include "catalogue/catalogue.h"
#include "common/string_table.h"
#include "shell/shared/file_drag.h"
#include "shell/shared/file_group_source.h"

namespace {

// How long after a drag the window may wait at most for the drop target to finish with it.
constexpr int kDropGraceMs = 60000;

QString Text(unsigned id) {
    return QString::fromUtf8(LoadString(id));
}

// The server as its notices name it: the host, and the port when it is not the Archie port.
std::string ServerName(const std::string& serverText) {
    ArchieServer server;
    ParseArchieServer(serverText, server);
    if (server.port == kArchiePort)
        return server.host;
    return server.host + ":" + std::to_string(server.port);
}

} // namespace

// The cast is made here because the listener base is private: make_unique could not convert the
// reference itself. m_fetcher takes its path from m_options, not from the moved-from parameter,
// which works because m_options is declared before it. The controls are still null while the query
// is built.
CArchieSearchDlg::CArchieSearchDlg(Options options, QWidget* parent)
    : QDialog(parent), m_options(std::move(options)),
      m_query(std::make_unique<CArchieQuery>(static_cast<IArchieListener&>(*this))),
      m_fetcher(m_options.navloPath, this) {
    BuildControls();
    Initialise();
}

// As children of the window, the notifiers would otherwise live until the QObject base is
// destroyed, which comes after the members, m_query among them. Either may be null here, which
// delete accepts.
CArchieSearchDlg::~CArchieSearchDlg() {
    // The notifiers go before the query closes the descriptors they watch.
    delete m_lookupWatch;
    delete m_socketWatch;
}

void CArchieSearchDlg::BuildControls() {
    setWindowTitle(Text(IDS_SOLVANE_CAPTION));
    setModal(false);

    m_pattern = new QLineEdit(this);
    m_server = new QComboBox(this);
    m_server->setEditable(true);
    m_server->setInsertPolicy(QComboBox::NoInsert);
    // The box's inline completion would turn a typed host that begins another listed one into
    // that one; the list is offered by the drop-down, and the text typed is the server searched.
    m_server->setCompleter(nullptr);
    m_server->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(Text(IDS_SOLVANE_SEARCH_FOR), this), 0, 0);
    fields->addWidget(m_pattern, 0, 1);
    fields->addWidget(new QLabel(Text(IDS_SOLVANE_USING_SERVER), this), 1, 0);
    fields->addWidget(m_server, 1, 1);
    fields->setColumnStretch(1, 1);

    auto* modeBox = new QGroupBox(this);
    auto* modeLayout = new QVBoxLayout(modeBox);
    m_modes = new QButtonGroup(this);
    const unsigned modeTexts[] = {IDS_SOLVANE_MODE_SUBSTRING, IDS_SOLVANE_MODE_CASE,
                                  IDS_SOLVANE_MODE_EXACT, IDS_SOLVANE_MODE_REGEX};
    for (int mode = 0; mode < 4; ++mode) {
        auto* radio = new QRadioButton(Text(modeTexts[mode]), modeBox);
        m_modes->addButton(radio, mode);
        modeLayout->addWidget(radio);
    }
    m_modes->button(0)->setChecked(true);

    m_search = new QPushButton(Text(IDS_SOLVANE_SEARCH), this);
    m_search->setDefault(true);
    m_getFile = new QPushButton(Text(IDS_SOLVANE_GET_FILE), this);
    m_clear = new QPushButton(Text(IDS_SOLVANE_CLEAR_RESULTS), this);
    m_copy = new QPushButton(Text(IDS_SOLVANE_COPY_URLS), this);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {m_search, m_getFile, m_clear, m_copy})
        buttons->addWidget(button);
    buttons->addStretch();

    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addStretch();
    auto* top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addWidget(modeBox);
    top->addLayout(buttons);

    m_results = new CResultsList(this);
    m_status = new QLineEdit(this);
    m_status->setReadOnly(true);
    m_count = new QLineEdit(this);
    m_count->setReadOnly(true);
    auto* lines = new QHBoxLayout;
    lines->addWidget(m_status, 3);
    lines->addWidget(m_count, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_results, 1);
    layout->addLayout(lines);
    resize(760, 460);

    connect(m_search, &QPushButton::clicked, this, &CArchieSearchDlg::SearchOrStop);
    connect(m_getFile, &QPushButton::clicked, this, &CArchieSearchDlg::GetFile);
    connect(m_clear, &QPushButton::clicked, this, &CArchieSearchDlg::ClearResults);
    connect(m_copy, &QPushButton::clicked, this, &CArchieSearchDlg::CopyUrls);
    // Any change of the list makes Get File available, rows being filled in included.
    const auto enableGetFile = [this] { m_getFile->setEnabled(true); };
    connect(m_results->model(), &QAbstractItemModel::rowsInserted, this, enableGetFile);
    connect(m_results->model(), &QAbstractItemModel::dataChanged, this, enableGetFile);
    connect(m_results->selectionModel(), &QItemSelectionModel::currentChanged, this, enableGetFile);
    connect(m_results->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            enableGetFile);
    m_results->onStartDrag = [this] { StartDrag(); };

    m_replyTimer = new QTimer(this);
    m_replyTimer->setSingleShot(true);
    connect(m_replyTimer, &QTimer::timeout, this, &CArchieSearchDlg::OnReplyTimeout);
}

void CArchieSearchDlg::Initialise() {
    const bool hostsRead = LoadHosts();
    // The catalogues come first, always in the same order; their entries carry their index.
    for (std::size_t i = 0; i < m_options.catalogues.size(); ++i)
        m_server->insertItem(static_cast<int>(i), Text(m_options.catalogues[i].nameId),
                             static_cast<int>(i));
    m_server->setCurrentIndex(-1);
    m_server->setEditText(QString());
    if (!hostsRead)
        return;
    if (m_query->SocketFd() < 0) {
        ShowMessage(IDS_SOLVANE_SOCKET_FAILED);
    } else {
        m_socketWatch = new QSocketNotifier(m_query->SocketFd(), QSocketNotifier::Read, this);
        connect(m_socketWatch, &QSocketNotifier::activated, this, &CArchieSearchDlg::OnReadable);
    }
    m_getFile->setEnabled(false);
    EnableResultButtons(false);
}

// The first folder whose file can be read wins, and later folders are not looked at. Clearing the
// lines before each try keeps anything left by a failed read out of the next one.
bool CArchieSearchDlg::LoadHosts() {
    std::vector<std::string> lines;
    bool found = false;
    try {
        for (const std::string& folder : m_options.hostsFolders) {
            if (folder.empty())
                continue;
            lines.clear();
            if (ReadArchieHostsFile(folder + "/" + kArchieHostsFileName, lines) ==
                HostsFileResult::Read) {
                found = true;
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        ShowMessage(IDS_SOLVANE_OUT_OF_MEMORY);
        return false;
    }
    if (!found) {
        ShowMessage(IDS_SOLVANE_NO_HOSTS_FILE);
        return true;
    }
    // The box keeps its servers sorted, in any letter case; none is chosen for the user.
    QStringList servers;
    for (const std::string& line : lines)
        servers << QString::fromStdString(line);
    // The sort is stable, so names that differ only in letter case keep the order they have in the
    // file.
    std::stable_sort(servers.begin(), servers.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    m_server->addItems(servers);
    // Adding items to an empty combo box selects the first of them, so the selection and the edit
    // text are reset after the fill.
    m_server->setCurrentIndex(-1);
    m_server->setEditText(QString());
    return true;
}

// Both callers run inside the constructor, so the message box, which blocks until it is dismissed,
// appears before the window itself is shown.
void CArchieSearchDlg::ShowMessage(unsigned id) {
    if (m_options.showMessage)
        m_options.showMessage(Text(id));
    else
        QMessageBox::warning(nullptr, Text(IDS_SOLVANE_CAPTION), Text(id));
}

void CArchieSearchDlg::SearchOrStop() {
    if (m_query->IsSearching()) {
        m_query->Stop();
        m_status->setText(Text(IDS_ARCHIE_STOPPED));
    } else if (const int catalogue = ChosenCatalogue(); catalogue >= 0) {
        SearchCatalogue(catalogue);
    } else {
        const std::string serverText = m_server->currentText().toStdString();
        m_query->Start(serverText, m_pattern->text().toStdString(),
                       static_cast<ArchieMatchMode>(std::max(0, m_modes->checkedId())));
        // The query may have ended already (a host that is not valid, a send that failed).
        if (m_query->IsSearching() && m_options.replyTimeoutSeconds > 0) {
            m_searchedServer = serverText;
            m_replyAllowedSeconds = m_options.replyTimeoutSeconds;
            m_replyTimer->start(m_replyAllowedSeconds * 1000);
        }
    }
    WatchLookup();
}

int CArchieSearchDlg::ChosenCatalogue() const {
    const int index = m_server->currentIndex();
    if (index < 0 || m_server->currentText() != m_server->itemText(index))
        return -1;
    const QVariant data = m_server->itemData(index);
    return data.isValid() ? data.toInt() : -1;
}

void CArchieSearchDlg::SearchCatalogue(int index) {
    ClearResults();
    m_status->setText(Text(IDS_CATALOGUE_SEARCHING));
    std::string error;
    const std::unique_ptr<CCatalogue> catalogue = m_options.catalogues[index].open(error);
    if (!catalogue) {
        m_status->setText(QString::fromStdString(FormatString(IDS_CATALOGUE_CANNOT_OPEN, {error})));
        return;
    }
    CatalogueQuery query;
    query.named = m_pattern->text().toStdString();
    query.limit = kCatalogueLimit;
    std::vector<CatalogueHit> hits;
    if (!catalogue->Find(query, hits)) {
        m_status->setText(QString::fromStdString(
            FormatString(IDS_CATALOGUE_CANNOT_SEARCH, {catalogue->Error()})));
        return;
    }
    int count = 0;
    for (const ArchieResult& result : CatalogueResults(hits))
        m_results->AddResult(result, ++count, m_types.ForName(result.name).icon);
    m_status->setText(
        QString::fromStdString(FormatString(IDS_CATALOGUE_FILES_FOUND, {std::to_string(count)})));
    m_count->setText(QString::fromStdString(DistinctFilesText(count)));
    EnableResultButtons(count > 0);
}

void CArchieSearchDlg::OnReplyTimeout() {
    if (!m_query->IsSearching())
        return;
    // The request is sent once: a reply not complete by now is given up. Its rows stay.
    m_query->Stop();
    m_status->setText(QString::fromStdString(
        FormatString(IDS_ARCHIE_NO_COMPLETE_REPLY,
                     {ServerName(m_searchedServer), std::to_string(m_replyAllowedSeconds)})));
    WatchLookup();
}

// Both notifiers lead here, and the query is not told which descriptor became readable.
void CArchieSearchDlg::OnReadable() {
    m_query->OnReadable();
    WatchLookup();
}

void CArchieSearchDlg::WatchLookup() {
    // Made afresh after every call into the query: the descriptor may have been closed, and its
    // number used again, meanwhile. The old notifier may be the one whose signal runs now.
    if (m_lookupWatch != nullptr) {
        // Disabling ends the watch at once, while deleteLater frees the object only when control
        // is back in the event loop. Deleting it directly could destroy the sender of the signal
        // being handled.
        m_lookupWatch->setEnabled(false);
        m_lookupWatch->deleteLater();
        m_lookupWatch = nullptr;
    }
    if (m_query->LookupFd() < 0)
        return;
    m_lookupWatch = new QSocketNotifier(m_query->LookupFd(), QSocketNotifier::Read, this);
    connect(m_lookupWatch, &QSocketNotifier::activated, this, &CArchieSearchDlg::OnReadable);
}

// The list allows a single selection, so the first row is the only one. If its URL is empty or
// holds a blank, NavloGetArguments returns an empty list and StartNavloDetached starts nothing.
void CArchieSearchDlg::GetFile() {
    const QList<QTreeWidgetItem*> selected = m_results->selectedItems();
    if (selected.isEmpty())
        return;
    const QTreeWidgetItem* row = selected.first();
    // Neither waited for nor reported: navlo's small window tells how the transfer went.
    StartNavloDetached(
        m_options.navloPath,
        NavloGetArguments(CResultsList::Url(row), SizeArgument(CResultsList::SizeText(row))));
}

void CArchieSearchDlg::ClearResults() {
    m_results->clear();
    m_query->ClearResults();
    m_count->clear();
    // Clearing the list drops its selection, and the selection signals enable Get File, so the
    // button is disabled after the clear, not before.
    m_getFile->setEnabled(false);
    EnableResultButtons(false);
}

// URLs are copied in the order the rows are displayed, each followed by a line end, the last one
// included.
void CArchieSearchDlg::CopyUrls() {
    std::string text;
    for (const std::string& url : m_results->Urls())
        text += url + "\r\n";
    QApplication::clipboard()->setText(QString::fromStdString(text));
}

// The count is set first, then each index from 0 is filled. The size is passed as a number here,
// so "1234 bytes" becomes 1234, and a text without leading digits becomes 0.
std::unique_ptr<CFileGroupSource> CArchieSearchDlg::MakeDragData() {
    const QList<QTreeWidgetItem*> selected = m_results->selectedItems();
    if (selected.isEmpty())
        return nullptr;
    auto data = std::make_unique<CFileGroupSource>();
    data->SetFileCount(static_cast<std::size_t>(selected.size()));
    for (qsizetype i = 0; i < selected.size(); ++i)
        data->AddFile(static_cast<std::size_t>(i), CResultsList::Url(selected[i]),
                      CResultsList::Name(selected[i]),
                      LeadingSizeValue(CResultsList::SizeText(selected[i])));
    // The source gets a pointer to a member of this window, so the window has to outlive any fetch
    // made for the drop. HoldOpenDuring keeps it from finishing while the drag runs.
    data->SetFetcher(&m_fetcher);
    return data;
}

void CArchieSearchDlg::StartDrag() {
    std::unique_ptr<CFileGroupSource> data = MakeDragData();
    if (!data)
        return;
    QPixmap image;
    QPoint hotspot;
    if (data->FileCount() == 1) {
        // The row's image, held where the cursor is within it.
        const QTreeWidgetItem* row = m_results->selectedItems().first();
        const QSize size = m_results->iconSize().isValid() ? m_results->iconSize() : QSize(16, 16);
        image = row->icon(CResultsList::kName).pixmap(size);
        const QRect rect = m_results->visualItemRect(row);
        const QPoint offset = m_results->viewport()->mapFromGlobal(QCursor::pos()) - rect.topLeft();
        hotspot = QPoint(std::clamp(offset.x(), 0, std::max(0, image.width() - 1)),
                         std::clamp(offset.y(), 0, std::max(0, image.height() - 1)));
    }
    // The drop target asks for the files after the drag itself is over (on X11): the window
    // stays until the drag's data is gone, or a while at most, should the target never say
    // it has finished.
    HoldOpen();
    auto released = std::make_shared<bool>(false);
    const auto letGo = [window = QPointer<CArchieSearchDlg>(this), released] {
        if (!*released && window) {
            *released = true;
            window->LetGo();
        }
    };
    ExecFileDrag(m_results, data.release(), image, hotspot, letGo);
    QTimer::singleShot(kDropGraceMs, this, letGo);
}

void CArchieSearchDlg::HoldOpenDuring(const std::function<void()>& drag) {
    HoldOpen();
    drag();
    LetGo();
}

void CArchieSearchDlg::LetGo() {
    --m_dragsInProgress;
    if (m_dragsInProgress == 0 && isHidden() && !m_finished)
        reject();
}

void CArchieSearchDlg::reject() {
    if (m_dragsInProgress > 0) {
        hide(); // the drop still needs the files this program fetches
        return;
    }
    if (m_finished)
        return;
    // Set before the calls below, so a nested or repeated reject returns early and Finished is
    // emitted once.
    m_finished = true;
    m_query->Stop();
    QDialog::reject();
    emit Finished();
}

void CArchieSearchDlg::EnableResultButtons(bool enable) {
    m_clear->setEnabled(enable);
    m_copy->setEnabled(enable);
}

void CArchieSearchDlg::OnArchieStatus(const std::string& text) {
    m_status->setText(QString::fromStdString(text));
}

void CArchieSearchDlg::OnArchieState(ArchieState state) {
    m_search->setText(Text(state == ArchieState::Idle ? IDS_SOLVANE_SEARCH : IDS_SOLVANE_STOP));
    if (state == ArchieState::Idle)
        m_replyTimer->stop();
}

// The count line is made from the newest result's sort key, not from the number of rows. Get File
// is not enabled here because the list's insert signal does that.
void CArchieSearchDlg::OnArchieResult(const ArchieResult& result, int sortKey) {
    m_results->AddResult(result, sortKey, m_types.ForName(result.name).icon);
    m_count->setText(QString::fromStdString(DistinctFilesText(sortKey)));
    EnableResultButtons(true);
}

void CArchieSearchDlg::OnArchieEnded(ArchieOutcome) {}

void CArchieSearchDlg::OnArchieServerWait(int seconds) {
    // A server that holds the request in its queue still answers: it gets the time it asks
    // for, and the timeout after that.
    if (!m_replyTimer->isActive())
        return;
    m_replyAllowedSeconds = seconds + m_options.replyTimeoutSeconds;
    m_replyTimer->start(m_replyAllowedSeconds * 1000);
}
