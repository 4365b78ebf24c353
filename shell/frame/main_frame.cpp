/*
 * Builds the program's main window and ties its panes, menus and status bar to one document and to
 * the comms thread that does the transfers. Commands reach OnCommand from menu, tool bar and view
 * callbacks, and answers come back through the m_replies queue, which DrainReplies empties into
 * the document in short slices. Engine notifications may come from another thread, so each is
 * queued and touches widgets only on this one. Command states, the title and the acknowledgement
 * watchdog are recomputed together in UpdateCommands, which a timer and many events call.
 * Construction and destruction both depend on their order, because the document, the views, the
 * recorder and the comms thread hold pointers to one another.
 */
#include "shell/frame/main_frame.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QSocketNotifier>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>

#include "common/size_text.h"
#include "shell/dialogs/catalogue_commands.h"
#include "shell/dialogs/refresh_subfolders_dialog.h"
#include "shell/frame/frame_commands.h"
#include "shell/frame/frame_layout.h"
#include "shell/panes/column_header.h"
#include "shell/panes/comms_status_wnd.h"
#include "shell/panes/lock_pane.h"
#include "shell/panes/log_bar.h"
#include "shell/panes/queue_pane.h"
#include "shell/table_text.h"
#include "shell/views/navlo_view.h"
#include "shell/views/navlov2.h"

// The order of the steps below matters: panes before the comms thread, which is given the log bar;
// thread, macros and recorder before the document, which is given pointers to them; document
// before the views; menus before the tool bar, which reuses their actions.
CMainFrame::CMainFrame(Options options)
    : m_options(options), m_host(MakeDocumentHost()),
      m_placement(m_options.profile, m_options.compactMode),
      m_recentFiles(m_options.profile, m_actions,
                    [this](const QString& file) { OpenRecentFile(file.toStdString()); }) {
    CMessageQueue::SetCurrent(&m_replies, &m_replies);
    BuildPanes();
    m_comms = std::make_unique<CftpCommThread>(
        CftpCommThread::Options{m_logBar, &m_status, [] { return CurrentLogFileSettings(); }});
    m_macros = m_options.macros;
    // Without a collection from the program the window owns an empty one, so m_macros is not null
    // from here on.
    if (m_macros == nullptr) {
        m_ownMacros = std::make_unique<CMacroCollection>();
        m_macros = m_ownMacros.get();
    }
    m_recording = std::make_unique<CMacroRecording>(*m_macros, static_cast<IRecordingHost&>(*this));
    m_doc = std::make_unique<CnavloDoc>(CnavloDoc::Services{
        m_host.get(), &m_status, m_comms->Queue(), m_options.credentials, m_recording.get(),
        &m_player, m_options.profile, !m_options.unattended && !m_options.compactMode,
        CatalogueSaveListener(m_options.profile, m_options.credentials)});
    BuildViews();
    // The host can be attached only now, when the document and all four panes exist.
    m_host->Attach(*m_doc, {m_tree, m_list, m_info, m_queuePane});
    m_doc->ShowSiteMapIn(&m_tree->TreeControl());
    m_doc->OnNewDocument(); // the empty document of start-up

    BuildMenus();
    if (!m_options.compactMode) {
        BuildToolBar();
        BuildStatusBar();
    }
    // Done after the bars and columns are built, since the saved placement covers the column
    // splitter too.
    m_placement.Restore(*this, *m_columns);

    // The queue's descriptor turns readable when a reply is waiting, so the event loop wakes for
    // replies without polling.
    m_replyNotifier = new QSocketNotifier(m_replies.WakeFd(), QSocketNotifier::Read, this);
    connect(m_replyNotifier, &QSocketNotifier::activated, this, [this] { DrainReplies(); });
    connect(&m_watchdog, &QTimer::timeout, this, [this] { PostCancel(); });
    // Command states follow the engine, the selection and the document: refreshed as the
    // framework's idle update would.
    m_commandRefresh.setInterval(250);
    connect(&m_commandRefresh, &QTimer::timeout, this, [this] {
        UpdateCommands();
        RegainKeyboard(); // after a dialog that a view opened
    });
    m_commandRefresh.start();
    UpdateCommands();
    m_info->ShowLogoEntry();
    connect(qApp, &QGuiApplication::focusWindowChanged, this,
            [this](QWindow* now) { m_keyboardElsewhere = now == nullptr; });
}

// The callbacks capture the window and read its members only when they run. That lets the host be
// made in the initialiser list, before the document and the views those callbacks work with exist.
std::unique_ptr<CFrameDocumentHost> CMainFrame::MakeDocumentHost() {
    return std::make_unique<CFrameDocumentHost>(
        *this, m_options.unattended, m_options.compactMode,
        CFrameDocumentHost::WindowCalls{
            .commandsChanged = [this] { UpdateCommands(); },
            .runCommand = [this](unsigned id) { OnCommand(id); },
            .close = [this] { close(); },
            .offerSaveChanges = [this] { return SaveModified(); },
        });
}

// Activates the window only when Qt has no focus window although the program was not told it lost
// the keyboard. An open dialog or popup, or a hidden or minimised window, rules it out, since
// activating then would take the keyboard from where it belongs.
void CMainFrame::RegainKeyboard() {
    if (m_keyboardElsewhere || QGuiApplication::focusWindow() != nullptr ||
        QApplication::activeModalWidget() != nullptr ||
        QApplication::activePopupWidget() != nullptr || !isVisible() || isMinimized())
        return;
    activateWindow();
}

// Shuts down in dependency order: first the comms thread, then the replies nobody will apply, then
// the views, then the document. Joining before the queue is emptied means the thread can add no
// reply after the last one is freed.
CMainFrame::~CMainFrame() {
    m_commandRefresh.stop();
    m_watchdog.stop();
    if (m_comms) {
        m_comms->FrameDestroyed(); // the log window goes with this window
        // An engine that has already ended gets no further messages; otherwise cancels go in ahead
        // of the end message, so that a running job is asked to stop before the join.
        if (m_status.GetCommsStatus() != COMMS_ENDED) {
            for (std::uint32_t number : {WM_COMM_CANCEL, WM_COMM_CANCEL, WM_COMM_END})
                m_comms->Queue()->Post(ThreadMessage{number, 0, nullptr});
        }
        m_comms->Join();
    }
    // Replies that came too late go with the document's references still valid.
    if (m_partReply)
        CommMessage::Free(m_partReply->message);
    while (auto left = m_replies.TryTake())
        if (left->message)
            CommMessage::Free(left->message);
    // The views point into the document: they go first.
    m_host->DetachViews();
    // Deleted by hand because Qt would delete these child widgets only in the base class
    // destructor, which runs after this class's members, the document among them, are gone.
    delete m_tree;
    m_tree = nullptr;
    delete m_list;
    m_list = nullptr;
    m_doc.reset();
    // m_replies is a member and dies right after this body, so it must no longer be registered as
    // the current queue.
    CMessageQueue::SetCurrent(nullptr, nullptr);
}

void CMainFrame::StartComms() {
    if (m_comms->Start())
        return;
    // No engine: every later request is refused at once (it stays with the document), and the
    // window works offline.
    m_comms->Queue()->Close();
    // Store and pane are both set before the message box opens, so the window already shows the
    // offline state behind it.
    m_status.SetCommsStatus(COMMS_OFFLINE);
    m_statusWnd->SetState(COMMS_OFFLINE);
    ShowMessage(IDS_WINSOCK_FAILED, MSG_OK | MSG_ICON_STOP, {});
}

// Only queues the request and returns. It carries no message, so there is nothing for either side
// to free.
void CMainFrame::PostCancel() {
    m_comms->Queue()->Post(ThreadMessage{WM_COMM_CANCEL, 0, nullptr});
}

// Lays out two vertical splitters side by side, with the queue pane and the log bar beneath them.
// The folder tree and file list are added later by BuildViews, which needs the document.
void CMainFrame::BuildPanes() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_columns = new QSplitter(Qt::Horizontal, central);
    auto* left = new QSplitter(Qt::Vertical, m_columns);
    auto* right = new QSplitter(Qt::Vertical, m_columns);
    // A widget created with a splitter as its parent joins it at the end. The status and
    // information panes are made here, ahead of the tree and the list, and so take the top places
    // in their columns.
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
    // Only the columns have a stretch factor, so extra height goes to them and not to the queue
    // pane or the log bar.
    layout->addWidget(m_columns, 1);

    m_queuePane = new CQueuePane(central); // shows itself once a queue has files
    layout->addWidget(m_queuePane);

    m_logBar = new CLogBar(central);
    m_logBar->setVisible(Settings().showLogWindow && !m_options.compactMode);
    layout->addWidget(m_logBar);
    setCentralWidget(central);
}

// Both views get the same callbacks except updateOtherView, which each copy points at the opposite
// view. A change made in one is thereby shown in the other.
void CMainFrame::BuildViews() {
    CViewCallbacks callbacks;
    callbacks.askRefreshDepth = [this](int& depth) {
        return RunRefreshSubfoldersDialog(this, depth);
    };
    callbacks.askSavePath = [this](const std::string& folder, const std::string& name,
                                   std::string& path) {
        return m_host->AskSavePath(folder, name, path);
    };
    callbacks.showProperties = [this](CFTP_Node* object, std::string& description) {
        return ShowProperties(object, description);
    };
    callbacks.frameCommand = [this](unsigned id) { OnCommand(id); };
    callbacks.frameCommandEnabled = [this](unsigned id) { return CommandEnabled(id); };
    callbacks.isRecording = [this] { return m_recording->IsRecording(); };
    callbacks.isCompactMode = [this] { return m_options.compactMode; };
    callbacks.labelEditing = [this](bool editing) { SetLabelEditing(editing); };
    callbacks.profile = m_options.profile;
    CViewCallbacks treeCallbacks = callbacks;
    // m_list is read when the callback runs, not when it is made, which is why the tree can be
    // created before the list.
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
        // A taller window gives its extra height to the tree and the list; the top row keeps its
        // own.
        column->setStretchFactor(0, 0);
        column->setStretchFactor(1, 1);
        column->setSizes({kTopRowHeight, 1000});
    }
    // Copies the bar position from one column to the other after a drag: with the left at 150 and
    // 450, the right is set to 150 and 450 as well. Columns that already agree are left alone. One
    // connection is made in each direction, so either bar can be dragged.
    auto follow = [](QSplitter* from, QSplitter* to) {
        connect(from, &QSplitter::splitterMoved, to, [from, to] {
            if (to->sizes() != from->sizes())
                to->setSizes(from->sizes());
        });
    };
    follow(m_leftColumn, m_rightColumn);
    follow(m_rightColumn, m_leftColumn);
    // The views are created even in compact mode and merely hidden, because the document host is
    // attached to them and their callbacks refer to each other.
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

// Creates the actions and files them in m_actions by command id. In compact mode it stops after
// Cancel, so Action gives null for the other ids and m_serverMenu stays null.
void CMainFrame::BuildMenus() {
    QMenuBar* bar = menuBar();
    if (m_options.compactMode) {
        // The compact transfer window offers one command.
        QAction* stop = bar->addAction(TableText(IDS_MENU_STOP));
        // Registered like the others, so that UpdateCommands enables and disables it.
        m_actions[Cmd::kCancel] = stop;
        connect(stop, &QAction::triggered, this, [this] { OnCommand(Cmd::kCancel); });
        return;
    }
    for (const FrameMenu& menu : MainMenus()) {
        QMenu* added = bar->addMenu(TableText(menu.title));
        // A menu opened at once after a click shows the states that click brought.
        connect(added, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommands);
        // Must be set before AddMenuItems fills the menu, which compares against m_serverMenu to
        // find the separator for the recent files.
        if (m_serverMenu == nullptr)
            m_serverMenu = added; // the first menu holds the recent server files
        AddMenuItems(added, menu.items);
    }
    // Keys without a menu entry work anywhere in the window.
    for (const FrameCommand& command : RecordingCommands())
        MakeAction(command, TableText(command.text));
    for (const FrameCommand& key : KeyOnlyCommands()) {
        QAction* action = MakeAction(key, QString());
        addAction(action);
    }
    // Needs the separator that AddMenuItems noted while filling the first menu.
    m_recentFiles.ShowIn(m_serverMenu, m_recentSeparator);
    for (unsigned checkable : {Cmd::kAutoRefresh, Cmd::kToolbar, Cmd::kStatusBar, Cmd::kLargeIcons,
                               Cmd::kSmallIcons, Cmd::kList, Cmd::kDetails})
        if (QAction* action = Action(checkable))
            action->setCheckable(true);
    // The four display modes are one choice, shown with radio marks.
    auto* modes = new QActionGroup(this);
    modes->setExclusive(true);
    for (unsigned mode : {Cmd::kLargeIcons, Cmd::kSmallIcons, Cmd::kList, Cmd::kDetails})
        if (QAction* action = Action(mode))
            modes->addAction(action);
}

// An entry with items of its own becomes a submenu, filled by recursion; one with id 0 becomes a
// separator; the rest become commands. The submenu test comes first, so a submenu entry may have
// id 0 without being taken for a separator.
void CMainFrame::AddMenuItems(QMenu* menu, const std::vector<FrameCommand>& items) {
    for (const FrameCommand& item : items) {
        if (!item.items.empty()) {
            AddMenuItems(menu->addMenu(TableText(item.text)), item.items);
            continue;
        }
        if (item.id == 0) {
            QAction* separator = menu->addSeparator();
            // Separators inside a submenu do not count, since there the menu passed in is the
            // submenu.
            if (menu == m_serverMenu)
                m_recentSeparator = separator; // the last one: the files go above it
            continue;
        }
        menu->addAction(MakeAction(item, TableText(item.text)));
    }
}

// Creates an action owned by the window and files it under its id. Keep to one action per id: a
// second call replaces the map entry, and the first action would then no longer follow
// UpdateCommands. Prompt, tip and shortcut are optional, with zero or null meaning none.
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
    // Copied out because the handler outlives the item, which may be a temporary, as it is for
    // Cancel in BuildToolBar.
    const unsigned id = item.id;
    connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    m_actions[id] = action;
    return action;
}

// Puts actions that already exist on the bar, so a button and its menu entry share one enabled
// state and one handler. Ids without an action are passed over.
void CMainFrame::BuildToolBar() {
    QToolBar* tools = addToolBar(TableText(IDS_TOOLBAR_NAME));
    tools->setObjectName(QStringLiteral("toolbar"));
    QStyle* look = style();
    const std::map<unsigned, QIcon> icons = {
        {Cmd::kNewConnection, look->standardIcon(QStyle::SP_FileDialogNewFolder)},
        {Cmd::kOpen, look->standardIcon(QStyle::SP_DialogOpenButton)},
        {Cmd::kSave, look->standardIcon(QStyle::SP_DialogSaveButton)},
        {Cmd::kRefresh, look->standardIcon(QStyle::SP_BrowserReload)},
        {Cmd::kRetrieve, look->standardIcon(QStyle::SP_ArrowDown)},
        {Cmd::kView, look->standardIcon(QStyle::SP_FileDialogInfoView)},
        {Cmd::kUseAsIndex, look->standardIcon(QStyle::SP_FileDialogDetailedView)},
        {Cmd::kFind, look->standardIcon(QStyle::SP_FileDialogContentsView)},
        {Cmd::kSearchInternet, look->standardIcon(QStyle::SP_DriveNetIcon)},
        {Cmd::kStartRecording, look->standardIcon(QStyle::SP_DialogYesButton)},
        {Cmd::kAbout, look->standardIcon(QStyle::SP_MessageBoxInformation)},
        {Cmd::kContextHelp, look->standardIcon(QStyle::SP_TitleBarContextHelpButton)},
        {Cmd::kCancel, look->standardIcon(QStyle::SP_BrowserStop)},
    };
    // Cancel is made here only if the menus did not bring it, which keeps a single action for the
    // id.
    if (!m_actions.count(Cmd::kCancel))
        MakeAction({Cmd::kCancel, 0, IDS_PROMPT_CANCEL, nullptr, IDS_TIP_CANCEL, {}},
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
    if (QAction* toggle = Action(Cmd::kToolbar)) {
        // Checked before the connection is made, so the mark matches the visible bar without a
        // signal being sent. It takes effect only because BuildMenus has made the action
        // checkable.
        toggle->setChecked(true);
        connect(toggle, &QAction::toggled, tools, &QToolBar::setVisible);
    }
}

// Not called in compact mode, where the pane pointers stay null; code that uses them later has to
// test for that.
void CMainFrame::BuildStatusBar() {
    QStatusBar* bar = statusBar();
    m_transferPane = new QLabel(bar);
    m_ratePane = new QLabel(bar);
    m_progress = new QProgressBar(bar);
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(false);
    m_progress->setMaximumWidth(120);
    const QFontMetrics metrics(bar->font());
    // The widths are measured from long sample texts in the bar's own font, so the panes do not
    // shift as the figures grow.
    m_transferPane->setMinimumWidth(
        metrics.horizontalAdvance(QStringLiteral("Transferred 999,999KB of 999,999KB")));
    m_ratePane->setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("999.999KB/min")));
    m_lockPane = new CLockPane(bar);
    m_lockPane->SetEncrypted(m_status.IsEncrypted());
    bar->addPermanentWidget(m_lockPane);
    bar->addPermanentWidget(m_transferPane);
    bar->addPermanentWidget(m_ratePane);
    bar->addPermanentWidget(m_progress);
    if (QAction* toggle = Action(Cmd::kStatusBar)) {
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
    // The difference between window and viewport width is what the frame and margins take. With a
    // window of 300, a viewport of 280 and a text of 400, the wanted width is 300 - 280 + 400 =
    // 420.
    const int wanted = width() - m_info->viewport()->width() + transfer->WholeWidth();
    const QScreen* screen = this->screen();
    const int widest = screen ? screen->availableGeometry().width() : wanted;
    // The window keeps its width when the text needs less, and the screen limit is applied last so
    // that it wins: 420 wanted on a screen 400 wide gives 400.
    const int fitted = std::min(std::max(width(), wanted), widest);
    if (fitted != width())
        setFixedSize(fitted, height());
}

// True means the caller may go on and lose the current document. There is no question when nothing
// has changed, no server is set or the run is unattended.
bool CMainFrame::SaveModified() {
    if (!m_doc->IsModified() || m_doc->GetServer() == nullptr || m_options.unattended)
        return true;
    // A document that was never saved has no path, so the question names it by its server's
    // address.
    const std::string name = m_doc->GetPathName().empty() ? m_doc->GetServer()->Settings().address
                                                          : m_doc->GetPathName();
    const QMessageBox::StandardButton answer = QMessageBox::question(
        this, TableText(IDS_FRAME_TITLE),
        QString::fromStdString(FormatString(IDS_SAVE_CHANGES, {name})),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (answer == QMessageBox::Cancel)
        return false;
    // Discard goes on without saving. Save goes on only if the save succeeded, so a failed or
    // abandoned save stops the caller just as Cancel does.
    return answer == QMessageBox::Discard || SaveDocument(false);
}

// The path is read after the save, so that one set by the save itself is what enters the recent
// files.
bool CMainFrame::SaveDocument(bool askPath) {
    const bool saved = askPath ? m_doc->OnFileSaveAs() : m_doc->OnFileSave();
    if (saved)
        m_recentFiles.Add(m_doc->GetPathName());
    return saved;
}

void CMainFrame::UpdateTitle() {
    if (m_host->HasRequestTitle())
        return;
    const std::string& path = m_doc->GetPathName();
    const QString name = path.empty() ? TableText(IDS_TEMPLATE_DOCUMENT_NAME)
                                      : QFileInfo(QString::fromStdString(path)).fileName();
    // Qt replaces the [*] mark with a star while setWindowModified is true and hides it otherwise,
    // so the title text itself need not change when the document does.
    const QString title = name + QStringLiteral("[*] - ") + TableText(IDS_TEMPLATE_WINDOW_TITLE);
    // This runs several times a second with the command states, so the title is set only when it
    // differs.
    if (windowTitle() != title)
        setWindowTitle(title);
    setWindowModified(m_doc->GetServer() != nullptr && m_doc->IsModified());
}

bool CMainFrame::QuitDuringTransfer() {
    const std::int32_t status = m_status.GetCommsStatus();
    if (m_options.unattended || (status != COMMS_TRANSFERRING && status != COMMS_WAITING_ACK))
        return true;
    // No is the default button, so a stray Enter keeps the transfer going.
    return QMessageBox::question(
               this, TableText(IDS_FRAME_TITLE), TableText(IDS_QUIT_DURING_TRANSFER),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // A running transfer, a site map changed since it was saved and a macro being recorded are
    // not lost without asking. The recording is asked about last: its answer is acted on at
    // once, and a Cancel after it would leave recording ended for nothing.
    if (!QuitDuringTransfer() || !SaveModified() || !EndRecordingToQuit()) {
        event->ignore();
        return;
    }
    // Reached only once nothing has refused the close, while the window still has its final size.
    m_placement.Save(*this, *m_columns);
    QMainWindow::closeEvent(event);
}

// Null when the id has no action, as for most commands in compact mode, so callers test the
// result.
QAction* CMainFrame::Action(unsigned id) const {
    auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

// Applies waiting replies until the queue is empty or the time slice is used up. A large listing
// can be applied in parts: the document advances listingTaken, and the unfinished reply stays in
// m_partReply, to be carried on with before a new one is taken.
void CMainFrame::DrainReplies() {
    // A reply may show a modal dialog: replies go on being taken in order after it, never
    // inside it, and the notifier rests meanwhile so that it does not fire over and over.
    if (m_draining)
        return;
    m_draining = true;
    m_replyNotifier->setEnabled(false);
    const auto until = std::chrono::steady_clock::now() + kDrainSlice;
    // The document gets the same deadline as this loop, so that it can stop inside a listing and
    // not only between replies.
    m_doc->SetApplyDeadline(until);
    bool more = false;
    for (;;) {
        if (!m_partReply) {
            std::optional<ThreadMessage> reply = m_replies.TryTake();
            if (!reply)
                break;
            if (reply->number != WM_COMM_REQUEST || reply->kind == 0 || reply->message == nullptr)
                continue;
            m_partReply = reply;
        }
        CommMessage* message = m_partReply->message;
        m_doc->OnRequestComplete(m_partReply->kind, message);
        // With 1200 of 5000 entries taken, the reply is kept and its message is neither completed
        // nor freed; the next turn goes on from entry 1200.
        if (message->listingTaken < message->listing.size()) {
            more = true; // the slice ran out inside the batch
            break;
        }
        // Forgotten before Complete, which may free the message, so that m_partReply never points
        // at freed memory.
        m_partReply.reset();
        message->Complete(); // frees it unless the document gave it a new completion kind
        // Tested after a reply is done, so every turn that finds one makes some progress even if
        // it alone uses up the slice.
        if (std::chrono::steady_clock::now() >= until) {
            more = true;
            break;
        }
    }
    m_doc->SetApplyDeadline(std::nullopt);
    m_replyNotifier->setEnabled(true);
    m_draining = false;
    // A partly applied reply has already left the queue, so the notifier cannot be counted on to
    // announce it. The zero timer brings the loop back after other pending events have had their
    // turn.
    if (more)
        QTimer::singleShot(0, this, [this] { DrainReplies(); });
    UpdateCommands();
    RegainKeyboard();
}

// Recomputes the states from scratch instead of tracking changes, so it may be called at any time
// and as often as wanted once the document exists.
void CMainFrame::UpdateCommands() {
    for (auto& [id, action] : m_actions) {
        action->setEnabled(CommandEnabled(id));
        // Relies on the ids of the four display modes lying together from kSmallIcons to
        // kLargeIcons. setChecked sends toggled but not triggered, so refreshing the marks does
        // not run the commands.
        if (m_list && action->isCheckable() && id >= Cmd::kSmallIcons && id <= Cmd::kLargeIcons)
            action->setChecked(m_list->IsCommandChecked(id));
    }
    if (QAction* automatic = Action(Cmd::kAutoRefresh))
        automatic->setChecked(m_doc->IsAutoRefreshChecked());
    UpdateMacroCommands();
    UpdateTitle();
    // The acknowledgement watchdog: a server that does not answer within the timeout has its
    // wait cancelled, again after each such period, until the state changes.
    if (m_status.GetCommsStatus() == COMMS_WAITING_ACK) {
        // A running watchdog is left alone: restarting it on every 250 ms refresh would put off a
        // period of 60000 ms for ever. An interval of 0 means it is not started at all.
        if (!m_watchdog.isActive() && WatchdogInterval() > 0)
            m_watchdog.start(WatchdogInterval());
    } else {
        m_watchdog.stop();
    }
}

void CMainFrame::OpenServerFile() {
    const QString path = QFileDialog::getOpenFileName(
        this, QString(), QString::fromStdString(Settings().serverDirectory),
        TableText(IDS_TEMPLATE_FILTER));
    // The path is empty when the dialog was cancelled.
    if (!path.isEmpty())
        OpenDocument(path.toStdString());
}

bool CMainFrame::OpenDocument(const std::string& path) {
    const bool opened = m_doc->OnOpenDocument(path);
    if (opened)
        m_recentFiles.Add(path);
    else
        m_recentFiles.Remove(path); // a file that no longer opens leaves the list
    return opened;
}

void CMainFrame::OpenRecentFile(const std::string& path) {
    // The state of the first recent-file command stands for the whole list. It is tested first, so
    // that nobody is asked to save for an open that is not allowed.
    if (m_doc->IsCommandEnabled(Cmd::kRecentFileFirst) && SaveModified())
        OpenDocument(path);
}

void CMainFrame::SetLabelEditing(bool editing) {
    // While a name is edited in place, Del belongs to the editor.
    if (QAction* remove = Action(Cmd::kDelete))
        remove->setShortcut(editing ? QKeySequence() : QKeySequence(QString::fromUtf8(kDeleteKey)));
}

// This and the next two give an empty text or 0 when there is no status bar.
QString CMainFrame::TransferPaneText() const {
    return m_transferPane ? m_transferPane->text() : QString();
}
QString CMainFrame::RatePaneText() const {
    return m_ratePane ? m_ratePane->text() : QString();
}
int CMainFrame::ProgressPercent() const {
    return m_progress ? m_progress->value() : 0;
}

// Tells three cases apart by the total: kNoTransfer clears the transfer pane, 0 means a size that
// is not known and shows only the amount done, and anything else shows both figures.
void CMainFrame::UpdateStatusPanes() {
    if (m_transferPane == nullptr)
        return;
    const TransferProgress progress = m_status.GetProgress();
    if (progress.total == TransferProgress::kNoTransfer) {
        m_transferPane->clear();
    } else if (progress.total == 0) {
        m_transferPane->setText(QString::fromStdString(
            FormatString(IDS_TRANSFER_OF_UNKNOWN, {SizeText(progress.done)})));
    } else {
        m_transferPane->setText(QString::fromStdString(FormatString(
            IDS_PANE_TRANSFERRED, {SizeText(progress.done), SizeText(progress.total)})));
    }
    // Without elapsed time there is no rate, and the division below would be by zero.
    if (progress.seconds == 0) {
        m_ratePane->clear();
    } else {
        const double rate = progress.done / (progress.seconds * 1024.0);
        m_ratePane->setText(QString::fromStdString(
            FormatString(IDS_PANE_RATE, {QString::number(rate, 'f', 3).toStdString()})));
    }
    // The product is formed in 128 bits because done times 100 could overflow 64. The division
    // rounds down, so 999 of 1000 shows as 99, and an unknown total of 0 gives 0.
    const std::uint64_t percent =
        progress.total != 0
            ? static_cast<std::uint64_t>(static_cast<unsigned __int128>(progress.done) * 100 /
                                         progress.total)
            : 0;
    // More can arrive than was announced: 1100 of 1000 gives 110, which is cut to 100 because
    // QProgressBar ignores values outside its range.
    m_progress->setValue(static_cast<int>(std::min<std::uint64_t>(percent, 100)));
}

// The engine's notifications: only queued work for this thread.

void CMainFrame::StatusChanged(std::int32_t status) {
    QMetaObject::invokeMethod(
        this,
        [this, status] {
            // The pane shows the status carried by this call, while UpdateCommands reads the
            // store, which may have moved on by then. Calling it here also starts or stops the
            // watchdog without waiting for the next timer tick.
            m_statusWnd->SetState(status);
            UpdateCommands();
        },
        Qt::QueuedConnection);
}

void CMainFrame::EncryptionChanged(bool encrypted) {
    QMetaObject::invokeMethod(
        this,
        [this, encrypted] {
            // There is no lock pane in compact mode.
            if (m_lockPane)
                m_lockPane->SetEncrypted(encrypted);
        },
        Qt::QueuedConnection);
}

void CMainFrame::ProgressChanged() {
    // The exchange tests and sets the flag in one step, so of a hundred ticks that arrive before
    // the window gets its turn, only the first queues a call.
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

// The display data is copied into the queued call, so the caller's object need not outlive this
// function.
void CMainFrame::StartTransferDisplay(const TransferDisplay& transfer) {
    QMetaObject::invokeMethod(
        this,
        [this, transfer] {
            // The transfer entry must be in place first, because FitCompactWindow measures the
            // current entry and does nothing if it is not a transfer.
            m_info->StartTransfer(transfer);
            if (m_options.compactMode)
                FitCompactWindow();
        },
        Qt::QueuedConnection);
}

// Queued in the same way as the start, so a start and an end sent one after the other from one
// thread are carried out in that order.
void CMainFrame::EndTransferDisplay() {
    QMetaObject::invokeMethod(
        this, [this] { m_info->EndTransfer(); }, Qt::QueuedConnection);
}
