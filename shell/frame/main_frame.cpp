#include "shell/frame/main_frame.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QScreen>
#include <QSettings>
#include <QSocketNotifier>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <QWhatsThis>
#include <iostream>

#include "common/settings.h"
#include "common/string_table.h"
#include "engine/comm_message.h"
#include "platform/program_folder.h"
#include "shell/dialogs/about_dialog.h"
#include "shell/dialogs/message_dialog.h"
#include "shell/dialogs/new_server_dialog.h"
#include "shell/dialogs/refresh_folder_dialog.h"
#include "shell/dialogs/refresh_subfolders_dialog.h"
#include "shell/dialogs/sheet_system.h"
#include "shell/dialogs/text_question_dialog.h"
#include "shell/frame/frame_commands.h"
#include "shell/help/help_window.h"
#include "shell/panes/column_header.h"
#include "shell/panes/comms_status_wnd.h"
#include "shell/panes/log_bar.h"
#include "shell/table_text.h"
#include "shell/views/navlo_view.h"
#include "shell/views/navlov2.h"
#include "shell/views/view_callbacks.h"

namespace {

constexpr unsigned CMD_CANCEL = 2032;
constexpr unsigned CMD_EXIT = 57665;
constexpr unsigned CMD_ABOUT = 57664;
constexpr unsigned CMD_HELP_INDEX = 57666;
constexpr unsigned CMD_USING_HELP = 57667;
constexpr unsigned CMD_CONTEXT_HELP = 57668;
constexpr unsigned CMD_HELP = 57669;
constexpr unsigned CMD_NEXT_PANE = 57680;
constexpr unsigned CMD_PREVIOUS_PANE = 57681;
constexpr unsigned CMD_DELETE = 32051;
constexpr unsigned CMD_TOOLBAR = 59392;
constexpr unsigned CMD_STATUS_BAR = 59393;
constexpr unsigned CMD_SEARCH_INTERNET = 32054;
constexpr unsigned CMD_RECENT_FIRST = 57616;
constexpr int kRecentFiles = 10;
constexpr int kTopRowHeight = 86;

} // namespace

CMainFrame::CMainFrame(Options options) : m_options(options) {
    CMessageQueue::SetCurrent(&m_replies, &m_replies);
    BuildPanes();
    m_comms = std::make_unique<CftpCommThread>(
        CftpCommThread::Options{m_logBar, &m_status, [] { return CurrentLogFileSettings(); }});
    m_doc = std::make_unique<CnavloDoc>(CnavloDoc::Services{
        this, &m_status, m_comms->Queue(), m_options.credentials, nullptr, nullptr});
    BuildViews();
    m_doc->ShowSiteMapIn(&m_tree->TreeControl());
    m_doc->OnNewDocument(); // the empty document of start-up

    BuildMenus();
    if (!m_options.compactMode) {
        BuildToolBar();
        BuildStatusBar();
    }
    RestorePosition();

    m_replyNotifier = new QSocketNotifier(m_replies.WakeFd(), QSocketNotifier::Read, this);
    connect(m_replyNotifier, &QSocketNotifier::activated, this, [this] { DrainReplies(); });
    m_watchdog.setInterval(m_options.acknowledgementWatchdogMs);
    connect(&m_watchdog, &QTimer::timeout, this, [this] {
        m_comms->Queue()->Post(ThreadMessage{WM_COMM_CANCEL, 0, nullptr});
    });
    // Command states follow the engine, the selection and the document: refreshed as the
    // framework's idle update would.
    m_commandRefresh.setInterval(250);
    connect(&m_commandRefresh, &QTimer::timeout, this, [this] { UpdateCommands(); });
    m_commandRefresh.start();
    UpdateCommands();
    m_info->ShowLogoEntry();
}

CMainFrame::~CMainFrame() {
    m_commandRefresh.stop();
    m_watchdog.stop();
    if (m_comms) {
        m_comms->FrameDestroyed(); // the log window goes with this window
        if (m_status.GetCommsStatus() != COMMS_ENDED) {
            for (std::uint32_t number : {WM_COMM_CANCEL, WM_COMM_CANCEL, WM_COMM_END})
                m_comms->Queue()->Post(ThreadMessage{number, 0, nullptr});
        }
        m_comms->Join();
    }
    // Replies that came too late go with the document's references still valid.
    while (auto left = m_replies.TryTake())
        if (left->message)
            CommMessage::Free(left->message);
    // The views point into the document: they go first.
    delete m_tree;
    m_tree = nullptr;
    delete m_list;
    m_list = nullptr;
    m_doc.reset();
    CMessageQueue::SetCurrent(nullptr, nullptr);
}

void CMainFrame::StartComms() {
    if (m_comms->Start())
        return;
    // No engine: every later request is refused at once (it stays with the document), and the
    // window works offline.
    m_comms->Queue()->Close();
    m_status.SetCommsStatus(COMMS_OFFLINE);
    m_statusWnd->SetState(COMMS_OFFLINE);
    ShowMessage(IDS_WINSOCK_FAILED, MSG_OK | MSG_ICON_STOP, {});
}

void CMainFrame::BuildPanes() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_columns = new QSplitter(Qt::Horizontal, central);
    auto* left = new QSplitter(Qt::Vertical, m_columns);
    auto* right = new QSplitter(Qt::Vertical, m_columns);
    m_statusWnd = new CCommsStatusWnd(left);
    m_info = new CColumnHeader(&m_status, right);
    // The comms status needs its six lights; the information pane may be dragged taller.
    m_statusWnd->setMinimumHeight(kTopRowHeight);
    m_info->setMinimumHeight(kTopRowHeight);
    // A wider or narrower window changes the file list's width; the folder tree keeps its own.
    m_columns->setStretchFactor(0, 0);
    m_columns->setStretchFactor(1, 1);
    m_leftColumn = left;
    m_rightColumn = right;
    layout->addWidget(m_columns, 1);

    m_logBar = new CLogBar(central);
    m_logBar->setVisible(Settings().showLogWindow && !m_options.compactMode);
    layout->addWidget(m_logBar);
    setCentralWidget(central);
}

void CMainFrame::BuildViews() {
    CViewCallbacks callbacks;
    callbacks.askRefreshDepth = [this](int& depth) {
        return RunRefreshSubfoldersDialog(this, depth);
    };
    callbacks.askSavePath = [this](const std::string& folder, const std::string& name,
                                   std::string& path) { return AskSavePath(folder, name, path); };
    callbacks.frameCommand = [this](unsigned id) { OnCommand(id); };
    callbacks.frameCommandEnabled = [this](unsigned id) { return CommandEnabled(id); };
    callbacks.isRecording = [] { return false; };
    callbacks.isCompactMode = [this] { return m_options.compactMode; };
    callbacks.labelEditing = [this](bool editing) { SetLabelEditing(editing); };
    callbacks.profile = m_options.profile;
    CViewCallbacks treeCallbacks = callbacks;
    treeCallbacks.updateOtherView = [this](int hint, CFTP_Node* object) {
        m_list->OnUpdate(hint, object);
    };
    CViewCallbacks listCallbacks = callbacks;
    listCallbacks.updateOtherView = [this](int hint, CFTP_Node* object) {
        m_tree->OnUpdate(hint, object);
    };
    m_tree = new CnavloView(*m_doc, treeCallbacks, m_leftColumn);
    m_list = new Cnavlov2(*m_doc, listCallbacks, m_rightColumn);
    // The bar under the top row moves both columns at once: the top row stays one row.
    for (QSplitter* column : {m_leftColumn, m_rightColumn}) {
        column->setChildrenCollapsible(false);
        column->setStretchFactor(0, 0);
        column->setStretchFactor(1, 1);
        column->setSizes({kTopRowHeight, 1000});
    }
    auto follow = [](QSplitter* from, QSplitter* to) {
        connect(from, &QSplitter::splitterMoved, to, [from, to] {
            if (to->sizes() != from->sizes())
                to->setSizes(from->sizes());
        });
    };
    follow(m_leftColumn, m_rightColumn);
    follow(m_rightColumn, m_leftColumn);
    if (m_options.compactMode) {
        m_tree->hide();
        m_list->hide();
    }
    // What each pane says of itself in "What's This?" mode.
    m_tree->setWhatsThis(TableText(IDS_WHATS_THIS_TREE));
    m_list->setWhatsThis(TableText(IDS_WHATS_THIS_LIST));
    m_statusWnd->setWhatsThis(TableText(IDS_WHATS_THIS_STATUS));
    m_info->setWhatsThis(TableText(IDS_WHATS_THIS_INFO));
    m_logBar->setWhatsThis(TableText(IDS_WHATS_THIS_LOG));
}

void CMainFrame::BuildMenus() {
    QMenuBar* bar = menuBar();
    if (m_options.compactMode) {
        // The compact transfer window offers one command.
        QAction* stop = bar->addAction(QStringLiteral("&Stop!"));
        m_actions[CMD_CANCEL] = stop;
        connect(stop, &QAction::triggered, this, [this] { OnCommand(CMD_CANCEL); });
        return;
    }
    for (const FrameMenu& menu : MainMenus()) {
        QMenu* added = bar->addMenu(QString::fromUtf8(menu.title));
        // A menu opened at once after a click shows the states that click brought.
        connect(added, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommands);
        if (m_serverMenu == nullptr)
            m_serverMenu = added; // the first menu holds the recent server files
        AddMenuItems(added, menu.items);
    }
    // Keys without a menu entry work anywhere in the window.
    for (const FrameCommand& key : KeyOnlyCommands()) {
        QAction* action = MakeAction(key, QString());
        addAction(action);
    }
    ShowRecentFiles();
    for (unsigned checkable : {32035u, CMD_TOOLBAR, CMD_STATUS_BAR, 32040u, 32001u, 32002u, 32004u})
        if (QAction* action = Action(checkable))
            action->setCheckable(true);
    // The four display modes are one choice, shown with radio marks.
    auto* modes = new QActionGroup(this);
    modes->setExclusive(true);
    for (unsigned mode : {32040u, 32001u, 32002u, 32004u})
        if (QAction* action = Action(mode))
            modes->addAction(action);
}

void CMainFrame::AddMenuItems(QMenu* menu, const std::vector<FrameCommand>& items) {
    for (const FrameCommand& item : items) {
        if (!item.items.empty()) {
            AddMenuItems(menu->addMenu(QString::fromUtf8(item.text)), item.items);
            continue;
        }
        if (item.id == 0) {
            QAction* separator = menu->addSeparator();
            if (menu == m_serverMenu)
                m_recentSeparator = separator; // the last one: the files go above it
            continue;
        }
        menu->addAction(MakeAction(item, QString::fromUtf8(item.text)));
    }
}

QAction* CMainFrame::MakeAction(const FrameCommand& item, const QString& text) {
    auto* action = new QAction(text, this);
    if (item.prompt) {
        action->setStatusTip(TableText(item.prompt));
        action->setWhatsThis(TableText(item.prompt));
    }
    if (item.tip)
        action->setToolTip(TableText(item.tip));
    if (item.shortcut)
        action->setShortcut(QKeySequence(QString::fromUtf8(item.shortcut)));
    const unsigned id = item.id;
    connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    m_actions[id] = action;
    return action;
}

void CMainFrame::BuildToolBar() {
    QToolBar* tools = addToolBar(QStringLiteral("Standard"));
    tools->setObjectName(QStringLiteral("toolbar"));
    QStyle* look = style();
    const std::map<unsigned, QIcon> icons = {
        {57600, look->standardIcon(QStyle::SP_FileDialogNewFolder)},
        {57601, look->standardIcon(QStyle::SP_DialogOpenButton)},
        {57603, look->standardIcon(QStyle::SP_DialogSaveButton)},
        {32025, look->standardIcon(QStyle::SP_BrowserReload)},
        {32010, look->standardIcon(QStyle::SP_ArrowDown)},
        {32037, look->standardIcon(QStyle::SP_FileDialogInfoView)},
        {CMD_SEARCH_INTERNET, look->standardIcon(QStyle::SP_FileDialogContentsView)},
        {CMD_ABOUT, look->standardIcon(QStyle::SP_MessageBoxInformation)},
        {CMD_CONTEXT_HELP, look->standardIcon(QStyle::SP_TitleBarContextHelpButton)},
        {CMD_CANCEL, look->standardIcon(QStyle::SP_BrowserStop)},
    };
    if (!m_actions.count(CMD_CANCEL))
        MakeAction({CMD_CANCEL, nullptr, IDS_PROMPT_CANCEL, nullptr, IDS_TIP_CANCEL, {}},
                   TableText(IDS_PROMPT_CANCEL));
    for (unsigned id : ToolBarCommands()) {
        if (id == 0) {
            tools->addSeparator();
            continue;
        }
        QAction* action = Action(id);
        if (action == nullptr)
            continue;
        if (auto icon = icons.find(id); icon != icons.end())
            action->setIcon(icon->second);
        tools->addAction(action);
    }
    if (QAction* toggle = Action(CMD_TOOLBAR)) {
        toggle->setChecked(true);
        connect(toggle, &QAction::toggled, tools, &QToolBar::setVisible);
    }
}

void CMainFrame::BuildStatusBar() {
    QStatusBar* bar = statusBar();
    m_transferPane = new QLabel(bar);
    m_ratePane = new QLabel(bar);
    m_progress = new QProgressBar(bar);
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(false);
    m_progress->setMaximumWidth(120);
    const QFontMetrics metrics(bar->font());
    m_transferPane->setMinimumWidth(
        metrics.horizontalAdvance(QStringLiteral("Transferred 999,999KB of 999,999KB")));
    m_ratePane->setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("999.999KB/min")));
    bar->addPermanentWidget(m_transferPane);
    bar->addPermanentWidget(m_ratePane);
    bar->addPermanentWidget(m_progress);
    if (QAction* toggle = Action(CMD_STATUS_BAR)) {
        toggle->setChecked(true);
        connect(toggle, &QAction::toggled, bar, &QStatusBar::setVisible);
    }
    UpdateStatusPanes();
}

void CMainFrame::FitCompactWindow() {
    // The small transfer window grows, within the screen, until its whole text shows.
    const auto* transfer = dynamic_cast<const CTransferInfoEntry*>(m_info->CurrentEntry().get());
    if (transfer == nullptr)
        return;
    const int wanted = width() - m_info->viewport()->width() + transfer->WholeWidth();
    const QScreen* screen = this->screen();
    const int widest = screen ? screen->availableGeometry().width() : wanted;
    const int fitted = std::min(std::max(width(), wanted), widest);
    if (fitted != width())
        setFixedSize(fitted, height());
}

QRect CMainFrame::FirstStartGeometry() const {
    // About two thirds of the screen, in its middle; never smaller than the window was designed
    // for, nor larger than the screen.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QSize size =
        QSize(std::max(620, available.width() * 2 / 3), std::max(460, available.height() * 2 / 3))
            .boundedTo(available.size());
    QRect place(QPoint(0, 0), size);
    place.moveCenter(available.center());
    return place;
}

void CMainFrame::RestorePosition() {
    QSettings settings(QStringLiteral("Maravex"), QStringLiteral("Ostrello Ftp"));
    settings.beginGroup(QStringLiteral("Position"));
    const QRect first = FirstStartGeometry();
    const int x = settings.value(QStringLiteral("x"), first.x()).toInt();
    const int y = settings.value(QStringLiteral("y"), first.y()).toInt();
    const int cx = settings.value(QStringLiteral("cx"), first.width()).toInt();
    const int cy = settings.value(QStringLiteral("cy"), first.height()).toInt();
    const int split = settings.value(QStringLiteral("split"), std::max(206, cx / 4)).toInt();
    if (m_options.compactMode) {
        move(x + 10, y + 10);
        // Only the top row shows, and the window keeps its size.
        setFixedSize(cx, kTopRowHeight + menuBar()->sizeHint().height());
    } else {
        setGeometry(x, y, cx, cy);
    }
    m_columns->setSizes({split, std::max(cx - split, 100)});
}

void CMainFrame::SavePosition() {
    if (m_options.compactMode || isMinimized() || isMaximized() || isFullScreen())
        return;
    QSettings settings(QStringLiteral("Maravex"), QStringLiteral("Ostrello Ftp"));
    settings.beginGroup(QStringLiteral("Position"));
    settings.setValue(QStringLiteral("x"), geometry().x());
    settings.setValue(QStringLiteral("y"), geometry().y());
    settings.setValue(QStringLiteral("cx"), geometry().width());
    settings.setValue(QStringLiteral("cy"), geometry().height());
    settings.setValue(QStringLiteral("split"), m_columns->sizes().value(0));
}

bool CMainFrame::SaveModified() {
    if (!m_doc->IsModified() || m_doc->GetServer() == nullptr || m_options.unattended)
        return true;
    const std::string name = m_doc->GetPathName().empty() ? m_doc->GetServer()->Settings().address
                                                          : m_doc->GetPathName();
    const QMessageBox::StandardButton answer = QMessageBox::question(
        this, TableText(IDS_FRAME_TITLE),
        QString::fromStdString(FormatString(IDS_SAVE_CHANGES, {name})),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (answer == QMessageBox::Cancel)
        return false;
    return answer == QMessageBox::Discard || SaveDocument(false);
}

bool CMainFrame::SaveDocument(bool askPath) {
    const bool saved = askPath ? m_doc->OnFileSaveAs() : m_doc->OnFileSave();
    if (saved)
        AddRecentFile(m_doc->GetPathName());
    UpdateTitle();
    return saved;
}

void CMainFrame::UpdateTitle() {
    if (m_requestTitle)
        return;
    const std::string& path = m_doc->GetPathName();
    const QString name = path.empty() ? TableText(IDS_TEMPLATE_DOCUMENT_NAME)
                                      : QFileInfo(QString::fromStdString(path)).fileName();
    const QString title = name + QStringLiteral("[*] - ") + TableText(IDS_TEMPLATE_WINDOW_TITLE);
    if (windowTitle() != title)
        setWindowTitle(title);
    setWindowModified(m_doc->GetServer() != nullptr && m_doc->IsModified());
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // A site map changed since it was saved is not lost without asking.
    if (!SaveModified()) {
        event->ignore();
        return;
    }
    SavePosition();
    QMainWindow::closeEvent(event);
}

QAction* CMainFrame::Action(unsigned id) const {
    auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

void CMainFrame::DrainReplies() {
    // A reply may show a modal dialog: replies go on being taken in order after it, never
    // inside it, and the notifier rests meanwhile so that it does not fire over and over.
    if (m_draining)
        return;
    m_draining = true;
    m_replyNotifier->setEnabled(false);
    while (std::optional<ThreadMessage> reply = m_replies.TryTake()) {
        if (reply->number != WM_COMM_REQUEST || reply->kind == 0 || reply->message == nullptr)
            continue;
        m_doc->OnRequestComplete(reply->kind, reply->message);
        reply->message->Complete(); // frees it unless the document gave it a new completion kind
    }
    m_replyNotifier->setEnabled(true);
    m_draining = false;
    UpdateCommands();
}

bool CMainFrame::CommandEnabled(unsigned id) const {
    switch (id) {
    case CMD_CANCEL:
        return !m_status.IsCommsIdle() && m_status.GetCommsStatus() != COMMS_ENDED;
    case CMD_EXIT:
    case CMD_ABOUT:
    case CMD_HELP_INDEX:
    case CMD_USING_HELP:
    case CMD_CONTEXT_HELP:
    case CMD_HELP:
    case CMD_NEXT_PANE:
    case CMD_PREVIOUS_PANE:
    case CMD_TOOLBAR:
    case CMD_STATUS_BAR:
    case CMD_SEARCH_INTERNET:
        return true;
    default:
        break;
    }
    if (m_list)
        if (std::optional<bool> view = m_list->CommandState(id))
            return *view;
    if (m_tree)
        if (std::optional<bool> view = m_tree->CommandState(id))
            return *view;
    return m_doc->IsCommandEnabled(id);
}

void CMainFrame::UpdateCommands() {
    for (auto& [id, action] : m_actions) {
        action->setEnabled(CommandEnabled(id));
        if (m_list && action->isCheckable() && id >= 32001 && id <= 32040)
            action->setChecked(m_list->IsCommandChecked(id));
    }
    if (QAction* automatic = Action(32035))
        automatic->setChecked(m_doc->IsAutoRefreshChecked());
    UpdateTitle();
    // The acknowledgement watchdog: a server that does not answer within ten seconds has its
    // wait cancelled, every ten seconds, until the state changes.
    if (m_status.GetCommsStatus() == COMMS_WAITING_ACK) {
        if (!m_watchdog.isActive())
            m_watchdog.start();
    } else {
        m_watchdog.stop();
    }
}

bool CMainFrame::ViewHandles(unsigned id) {
    return m_list->HandleCommand(id) || m_tree->HandleCommand(id);
}

void CMainFrame::OnCommand(unsigned id) {
    // A command acts on the site map as it is: a name half typed in place is dropped first.
    if (m_tree)
        m_tree->CancelEdits();
    if (m_list)
        m_list->CancelEdits();
    if (!CommandEnabled(id))
        return;
    switch (id) {
    case CMD_CANCEL:
        m_comms->Queue()->Post(ThreadMessage{WM_COMM_CANCEL, 0, nullptr});
        return;
    case CMD_NEW_CONNECTION:
        if (SaveModified())
            m_doc->OnNewDocument();
        break;
    case CMD_OPEN:
        if (SaveModified())
            OpenServerFile();
        break;
    case CMD_SEARCH_INTERNET:
        // The Archie search tool lies beside navlo; a missing one starts nothing, silently.
        QProcess::startDetached(QString::fromStdString(ProgramFolder() + "/solvane"), {},
                                QString::fromStdString(ProgramFolder()));
        break;
    case CMD_SAVE:
    case CMD_SAVE_AS:
        SaveDocument(id == CMD_SAVE_AS);
        break;
    case CMD_EXIT:
        close();
        return;
    case CMD_AUTO_REFRESH:
        m_doc->OnAutoRefresh();
        break;
    case CMD_RETRIEVE_TAGGED:
        m_doc->RetrieveTagged();
        break;
    case CMD_SEND:
        m_doc->SendFiles(false);
        break;
    case CMD_SEND_AS:
        m_doc->SendFiles(true);
        break;
    case CMD_SEND_FOLDER:
        m_doc->SendFolderContents();
        break;
    case CMD_MANUAL_GET:
        m_doc->ManualGet();
        break;
    case CMD_SYSTEM_OPTIONS:
        ShowSystemOptions();
        break;
    case CMD_ABOUT:
        RunAboutDialog(this);
        break;
    case CMD_HELP_INDEX:
        ShowHelp(CHelpWindow::IndexPage());
        break;
    case CMD_USING_HELP:
        ShowHelp(CHelpWindow::UsingHelpPage());
        break;
    case CMD_HELP:
        ShowHelp(HelpTopicForFocus());
        break;
    case CMD_CONTEXT_HELP:
        QWhatsThis::enterWhatsThisMode();
        break;
    case CMD_NEXT_PANE:
    case CMD_PREVIOUS_PANE:
        FocusNextPane(id == CMD_NEXT_PANE);
        break;
    default:
        ViewHandles(id);
        break;
    }
    UpdateCommands();
}

void CMainFrame::OpenServerFile() {
    const QString path = QFileDialog::getOpenFileName(
        this, QString(), QString::fromStdString(Settings().serverDirectory),
        TableText(IDS_TEMPLATE_FILTER));
    if (!path.isEmpty())
        OpenDocument(path.toStdString());
}

bool CMainFrame::OpenDocument(const std::string& path) {
    const bool opened = m_doc->OnOpenDocument(path);
    if (opened)
        AddRecentFile(path);
    else
        RemoveRecentFile(path); // a file that no longer opens leaves the list
    return opened;
}

QStringList CMainFrame::RecentFiles() const {
    QSettings settings(QStringLiteral("Maravex"), QStringLiteral("Ostrello Ftp"));
    settings.beginGroup(QStringLiteral("Recent File List"));
    QStringList files;
    for (int i = 1; i <= kRecentFiles; ++i) {
        const QString file = settings.value(QStringLiteral("File%1").arg(i)).toString();
        if (!file.isEmpty())
            files << file;
    }
    return files;
}

void CMainFrame::StoreRecentFiles(const QStringList& files) {
    QSettings settings(QStringLiteral("Maravex"), QStringLiteral("Ostrello Ftp"));
    settings.beginGroup(QStringLiteral("Recent File List"));
    for (int i = 1; i <= kRecentFiles; ++i) {
        if (i <= files.size())
            settings.setValue(QStringLiteral("File%1").arg(i), files[i - 1]);
        else
            settings.remove(QStringLiteral("File%1").arg(i));
    }
    ShowRecentFiles();
}

void CMainFrame::AddRecentFile(const std::string& path) {
    QStringList files = RecentFiles();
    const QString file = QString::fromStdString(path);
    files.removeAll(file);
    files.prepend(file);
    while (files.size() > kRecentFiles)
        files.removeLast();
    StoreRecentFiles(files);
}

void CMainFrame::RemoveRecentFile(const std::string& path) {
    QStringList files = RecentFiles();
    if (files.removeAll(QString::fromStdString(path)) != 0)
        StoreRecentFiles(files);
}

void CMainFrame::ShowRecentFiles() {
    if (m_serverMenu == nullptr)
        return;
    for (unsigned i = 0; i < kRecentFiles; ++i) {
        if (QAction* old = Action(CMD_RECENT_FIRST + i)) {
            m_serverMenu->removeAction(old);
            m_actions.erase(CMD_RECENT_FIRST + i);
            old->deleteLater();
        }
    }
    const QStringList files = RecentFiles();
    for (int i = 0; i < files.size(); ++i) {
        const unsigned id = CMD_RECENT_FIRST + static_cast<unsigned>(i);
        auto* action = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(files[i]), m_serverMenu);
        action->setStatusTip(TableText(IDS_PROMPT_RECENT_FILE));
        m_serverMenu->insertAction(m_recentSeparator, action);
        const QString file = files[i];
        connect(action, &QAction::triggered, this, [this, file] {
            if (m_doc->IsCommandEnabled(CMD_RECENT_FIRST) && SaveModified())
                OpenDocument(file.toStdString());
        });
        m_actions[id] = action;
    }
}

void CMainFrame::ShowSystemOptions() {
    if (m_options.profile == nullptr)
        return;
    RunSystemOptions(this, *m_options.profile, m_options.credentials,
                     [this](bool show) { m_logBar->setVisible(show && !m_options.compactMode); });
    m_logBar->SettingsChanged();
}

void CMainFrame::ShowHelp(const QString& page) {
    if (m_help == nullptr)
        m_help = new CHelpWindow(this);
    m_help->ShowTopic(page);
}

namespace {

// Whether the keyboard is in `pane` or in one of its children.
bool HasFocusWithin(const QWidget* pane) {
    const QWidget* focus = QApplication::focusWidget();
    return pane != nullptr && focus != nullptr && (focus == pane || pane->isAncestorOf(focus));
}

} // namespace

QString CMainFrame::HelpTopicForFocus() const {
    if (HasFocusWithin(m_tree) || HasFocusWithin(m_list))
        return QStringLiteral("browsing.html");
    if (HasFocusWithin(m_logBar) || HasFocusWithin(m_statusWnd) || HasFocusWithin(m_info))
        return QStringLiteral("windows.html");
    return CHelpWindow::IndexPage();
}

void CMainFrame::FocusNextPane(bool forward) {
    // The panes that take the keyboard, in the splitter's order: the folder tree, then the list.
    const std::vector<QWidget*> panes = {m_tree, m_list};
    int current = -1;
    for (int i = 0; i < static_cast<int>(panes.size()); ++i)
        if (HasFocusWithin(panes[i]))
            current = i;
    const int count = static_cast<int>(panes.size());
    const int next = current < 0 ? 0 : (current + (forward ? 1 : count - 1)) % count;
    if (panes[next]->isVisible())
        panes[next]->setFocus(Qt::OtherFocusReason);
}

void CMainFrame::SetLabelEditing(bool editing) {
    // While a name is edited in place, Del belongs to the editor.
    if (QAction* remove = Action(CMD_DELETE))
        remove->setShortcut(editing ? QKeySequence() : QKeySequence(QString::fromUtf8(kDeleteKey)));
}

QString CMainFrame::TransferPaneText() const {
    return m_transferPane ? m_transferPane->text() : QString();
}
QString CMainFrame::RatePaneText() const {
    return m_ratePane ? m_ratePane->text() : QString();
}
int CMainFrame::ProgressPercent() const {
    return m_progress ? m_progress->value() : 0;
}

void CMainFrame::UpdateStatusPanes() {
    if (m_transferPane == nullptr)
        return;
    const TransferProgress progress = m_status.GetProgress();
    if (progress.total == TransferProgress::kNoTransfer) {
        m_transferPane->clear();
    } else if (progress.total == 0) {
        m_transferPane->setText(QString::fromStdString(
            FormatString(IDS_TRANSFER_KB_OF_UNKNOWN, {std::to_string(progress.done / 1024)})));
    } else {
        m_transferPane->setText(QString::fromStdString(
            FormatString(IDS_PANE_TRANSFERRED, {std::to_string(progress.done / 1024),
                                                std::to_string(progress.total / 1024)})));
    }
    if (progress.seconds == 0) {
        m_ratePane->clear();
    } else {
        const double rate = progress.done / (progress.seconds * 1024.0);
        m_ratePane->setText(QString::fromStdString(
            FormatString(IDS_PANE_RATE, {QString::number(rate, 'f', 3).toStdString()})));
    }
    const std::uint64_t percent =
        progress.total != 0 ? std::uint64_t{progress.done} * 100 / progress.total : 0;
    m_progress->setValue(static_cast<int>(std::min<std::uint64_t>(percent, 100)));
}

// The document's host.

int CMainFrame::ShowMessage(unsigned stringId, unsigned style, const std::string& details) {
    return ShowMessageText(std::string(LoadString(stringId)), style, details);
}

int CMainFrame::ShowMessageText(const std::string& text, unsigned style,
                                const std::string& details) {
    if (m_options.unattended) {
        std::cerr << text;
        if (!details.empty())
            std::cerr << "\n" << details;
        std::cerr << std::endl;
        return MSG_RESULT_CANCEL;
    }
    return ShowMessageDialog(this, text, style, details);
}

bool CMainFrame::AskNewServer(NewServerValues& values) {
    return !m_options.unattended && RunNewServerDialog(this, values);
}

int CMainFrame::AskRefreshFolder(const std::string& path, int days, int& choice) {
    return m_options.unattended ? REFRESH_CANCEL : RunRefreshFolderDialog(this, path, days, choice);
}

bool CMainFrame::AskText(const std::string& prompt, std::string& text) {
    return !m_options.unattended &&
           RunTextQuestionDialog(this, std::string(LoadString(IDS_FRAME_TITLE)), prompt, text);
}

bool CMainFrame::AskSavePath(const std::string& folder, const std::string& name,
                             std::string& path) {
    if (m_options.unattended)
        return false;
    const QString chosen =
        QFileDialog::getSaveFileName(this, QString(), QString::fromStdString(folder + "/" + name),
                                     QString(), nullptr, QFileDialog::DontConfirmOverwrite);
    if (chosen.isEmpty())
        return false;
    path = chosen.toStdString();
    return true;
}

bool CMainFrame::AskServerFilePath(const std::string& folder, const std::string& name,
                                   std::string& path) {
    if (m_options.unattended)
        return false;
    QFileDialog dialog(this, QString(), QString::fromStdString(folder),
                       TableText(IDS_TEMPLATE_FILTER));
    dialog.setObjectName(QStringLiteral("serverFileDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Added before the question about replacing a file, so the question names the real file.
    dialog.setDefaultSuffix(QStringLiteral("svr"));
    dialog.selectFile(QString::fromStdString(name));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    path = dialog.selectedFiles().first().toStdString();
    return true;
}

bool CMainFrame::AskOpenFiles(const std::string& title, std::vector<std::string>& paths,
                              bool& tooMany) {
    tooMany = false;
    if (m_options.unattended)
        return false;
    const QStringList chosen = QFileDialog::getOpenFileNames(this, QString::fromStdString(title));
    for (const QString& path : chosen)
        paths.push_back(path.toStdString());
    return !paths.empty();
}

bool CMainFrame::AskFolder(const std::string& title, std::string& folder) {
    if (m_options.unattended)
        return false;
    const QString chosen = QFileDialog::getExistingDirectory(this, QString::fromStdString(title));
    folder = chosen.toStdString();
    return !chosen.isEmpty();
}

void CMainFrame::UpdateAllViews(int hint, CFTP_Node* object) {
    if (m_tree)
        m_tree->OnUpdate(hint, object);
    if (m_list)
        m_list->OnUpdate(hint, object);
    // Without a site map the pane shows no folder of the one that went.
    if (hint == HINT_NEW_SITE_MAP && m_doc->GetServer() == nullptr)
        m_info->ShowLogoEntry();
    if (hint == HINT_NEW_SITE_MAP)
        UpdateTitle();
}

void CMainFrame::PostCommand(unsigned commandId) {
    QMetaObject::invokeMethod(
        this,
        [this, commandId] {
            if (commandId == CMD_CLOSE)
                close();
            else
                OnCommand(commandId);
        },
        Qt::QueuedConnection);
}

void CMainFrame::SetTitle(const std::string& title) {
    m_requestTitle = true;
    setWindowTitle(QString::fromStdString(title));
}

void CMainFrame::ShowInfo(const std::string& heading, const std::string& text, int style) {
    m_info->ShowTextEntry(heading, text, style);
}

void CMainFrame::BeginViewer(const std::string& heading, int style) {
    m_info->BeginViewer(heading, style);
}

void CMainFrame::AppendToViewer(const std::string& piece, std::uint32_t fileSize) {
    m_info->AppendToViewer(piece, fileSize);
}

void CMainFrame::SelectTreeItem(HTREEITEM item) {
    if (m_tree)
        m_tree->SelectItem(item);
}

bool CMainFrame::OpenWithDesktop(const std::string& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

bool CMainFrame::StartProgram(const std::string& program,
                              const std::vector<std::string>& arguments) {
    QStringList list;
    for (const std::string& argument : arguments)
        list << QString::fromStdString(argument);
    return QProcess::startDetached(QString::fromStdString(program), list);
}

// The engine's notifications: only queued work for this thread.

void CMainFrame::StatusChanged(std::int32_t status) {
    QMetaObject::invokeMethod(
        this,
        [this, status] {
            m_statusWnd->SetState(status);
            UpdateCommands();
        },
        Qt::QueuedConnection);
}

void CMainFrame::ProgressChanged() {
    if (m_progressPending.exchange(true, std::memory_order_acq_rel))
        return; // a wake-up is queued already and will read these figures
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the figures are read: a tick stored after this read queues again.
            m_progressPending.store(false, std::memory_order_release);
            UpdateStatusPanes();
            m_info->ProgressChanged();
        },
        Qt::QueuedConnection);
}

void CMainFrame::StartTransferDisplay(const TransferDisplay& transfer) {
    QMetaObject::invokeMethod(
        this,
        [this, transfer] {
            m_info->StartTransfer(transfer);
            if (m_options.compactMode)
                FitCompactWindow();
        },
        Qt::QueuedConnection);
}

void CMainFrame::EndTransferDisplay() {
    QMetaObject::invokeMethod(
        this, [this] { m_info->EndTransfer(); }, Qt::QueuedConnection);
}
