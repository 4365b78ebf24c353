#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "common/settings.h"
#include "document/navlo_doc.h"
#include "engine/engine_status.h"
#include "engine/ftp_comm_thread.h"
#include "engine/message_queue.h"
#include "macro/macro_collection.h"
#include "macro/macro_recording.h"
#include "macro/run/macro_player.h"
#include "macro/run/run_macro.h"
#include "macro/text_message_host.h"
#include "shell/frame/frame_command_table.h"
#include "shell/frame/frame_document_host.h"
#include "shell/frame/frame_recent_files.h"
#include "shell/frame/frame_window_placement.h"
#include "shell/help/help_window.h"

class QAction;
class QMenu;
class QLabel;
class QProgressBar;
class QSocketNotifier;
class QSplitter;
class QToolBar;
class CLogBar;
class CQueuePane;
class CLockPane;
class CCommsStatusWnd;
class CColumnHeader;
class CnavloView;

struct FrameCommand;
class Cnavlov2;
class IProfile;
class ICredentialStore;

// How the runs of a named macro went: none ran (not found, or its log could not be made), all
// ran without a failed step, or some step failed.
// SiteMapNotSaved: the steps ran, but the site map could not be saved at the end.
enum class MacroRunOutcome { NotRun, AllSucceeded, SomeFailed, SiteMapNotSaved };

// navlo's one top-level window: menus, tool bar, status bar with the transfer panes, the log
// window, and the four panes (comms status, information, folder tree, file list). It holds the
// engine status store and hands every reply of the comms thread to the document in order. Its
// parts: the document's host (CFrameDocumentHost), the table of its own commands
// (CFrameCommandTable), its recent server files and its place on the screen.
//
// Threads: everything runs on the user-interface thread except the IEngineStatusListener calls,
// which the comms thread makes; those only queue work for this thread.
class CMainFrame : public QMainWindow, public IEngineStatusListener, private IRecordingHost {
    Q_OBJECT
public:
    struct Options {
        bool compactMode = false;
        // Messages go to standard error and questions are answered Cancel: for scripts.
        bool unattended = false;
        IProfile* profile = nullptr;
        ICredentialStore* credentials = nullptr;
        // How long a server may leave the engine waiting for its acknowledgement before the
        // wait is cancelled, again after each such period; 0 follows System Options'
        // "Timeout (seconds)", where 0 means no bound. A wait cancelled so leaves the transfer
        // unconfirmed, which counts as failed.
        int acknowledgementWatchdogMs = 0;
        // The program's macros and the file they are saved to; none: a collection of the
        // window's own, never saved.
        CMacroCollection* macros = nullptr;
        std::string macroFile = {};
    };

    explicit CMainFrame(Options options);

    // Runs every macro whose name is `name` (blanks around either ignored; letter case counts),
    // one after another; "Macro %s Not Found" when there is none.
    MacroRunOutcome RunNamedMacro(const std::string& name);
    ~CMainFrame() override;

    // Opens a server file and keeps it in the recent files; false when it could not be read.
    bool OpenDocument(const std::string& path);
    // Starts the comms thread (after the window exists, as start-up does). A thread that
    // cannot start is told with message 2000; the window then works offline.
    void StartComms();
    CnavloDoc& Document() { return *m_doc; }
    CEngineStatus& Status() { return m_status; }
    CLogBar* LogBar() const { return m_logBar; }
    QAction* Action(unsigned id) const;
    // Runs a command as the menus do.
    void OnCommand(unsigned id);
    // A view begins (true) or ends an in-place edit of a name: Del is the editor's meanwhile.
    void SetLabelEditing(bool editing);
    // Whether the acknowledgement watchdog runs now, and its period.
    bool WatchdogRunning() const { return m_watchdog.isActive(); }
    int WatchdogInterval() const {
        return m_options.acknowledgementWatchdogMs > 0
                   ? m_options.acknowledgementWatchdogMs
                   : std::clamp(Settings().timeoutSeconds, 0, kMaxTimeoutSeconds) * 1000;
    }
    // The help window, once help has been asked for.
    CHelpWindow* HelpWindow() const { return m_help.data(); }
    // Refreshes which commands are enabled, now.
    void UpdateCommands();
    // The texts of the status-bar panes, as shown.
    QString TransferPaneText() const;
    QString RatePaneText() const;
    int ProgressPercent() const;

    // The document's messages, questions and views.
    CFrameDocumentHost& Host() { return *m_host; }
    // A message over the window (on standard error when unattended), as the document's are.
    int ShowMessage(unsigned stringId, unsigned style, const std::string& details) {
        return m_host->ShowMessage(stringId, style, details);
    }
    // The program hands the window to the macro file's load and save as the place their
    // messages go.
    operator ITextMessageHost&() { return *m_host; }

    // IEngineStatusListener (comms thread or UI thread).
    void StatusChanged(std::int32_t status) override;
    void ProgressChanged() override;
    void StartTransferDisplay(const TransferDisplay& transfer) override;
    void EndTransferDisplay() override;
    void EncryptionChanged(bool encrypted) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // A window manager may hand the keyboard back to this window while a dialog of navlo's is
    // still closing, and Qt then takes no window as active: this window's keys (F3 after Find
    // File) would not work until it was clicked. Called when a command or a reply is done.
    void RegainKeyboard();
    void BuildMenus();
    void BuildToolBar();
    void BuildStatusBar();
    void BuildPanes();
    void BuildViews();
    // Widens the compact transfer window to show the whole transfer display.
    void FitCompactWindow();
    void DrainReplies();
    void UpdateStatusPanes();
    // The document is made with its host, which is therefore made first.
    std::unique_ptr<CFrameDocumentHost> MakeDocumentHost();
    void OpenServerFile();
    // A recent server file chosen in the Server menu.
    void OpenRecentFile(const std::string& path);
    // Offers to save a changed site map; false when the user cancels.
    bool SaveModified();
    // Asks before a running transfer is broken off by quitting; true to quit.
    bool QuitDuringTransfer();
    // Save or Save As; a saved file enters the recent files.
    bool SaveDocument(bool askPath);
    // "NAME - Ostrello Ftp Browser", NAME the server file's or "New Server"; a star while the
    // site map has unsaved changes. A "-get" run keeps the title the request gave it. Refreshed
    // with the command states.
    void UpdateTitle();
    void ShowSystemOptions();
    // The property sheet of a file, folder or the server, for the views (their showProperties).
    bool ShowProperties(CFTP_Node* object, std::string& description);
    void AddMenuItems(QMenu* menu, const std::vector<FrameCommand>& items);
    QAction* MakeAction(const FrameCommand& item, const QString& text);
    void ShowHelp(const QString& page);
    // The help page for what has the keyboard: the views, the other panes, or the contents.
    QString HelpTopicForFocus() const;
    void FocusNextPane(bool forward);
    // The window's own commands (frame_command_handlers.cpp); the rest go to the views.
    std::vector<FrameCommandHandler> CommandHandlers();
    bool ViewHandles(unsigned id);
    bool CommandEnabled(unsigned id) const;
    // Asks the comms thread to break off what it does (Cancel, and the acknowledgement watchdog).
    void PostCancel();

    // Macro recording and playback (frame_macros.cpp).
    bool MacroCommandEnabled(unsigned id) const;
    void OnMacroCommand(unsigned id);
    void UpdateMacroCommands();
    void ShowMacrosDialog();
    // At quit with a macro being recorded: asks whether to store it (Save), give it up
    // (Discard) or not quit (Cancel: false); unattended it is stored without asking.
    bool EndRecordingToQuit();
    // Runs one macro with the run window (closing by itself at the end when unattended).
    MacroRunResult RunOneMacro(CMacro& macro);
    bool SaveModifiedDocuments() override;
    std::string DocumentPath() const override;
    void DiscardSiteMap() override;
    void ShowRecordingToolBar(bool shown) override;
    void SaveMacros() override;

    Options m_options;
    std::unique_ptr<CFrameDocumentHost> m_host;
    CFrameCommandTable m_commands{CommandHandlers()};
    CEngineStatus m_status{this};
    CMessageQueue m_replies; // the comms thread's replies come here, in order
    QSocketNotifier* m_replyNotifier = nullptr;
    bool m_draining = false;
    // A turn of the event loop applies replies for this long at most; the rest waits for the
    // next turn, so that the window paints and takes input while a large listing comes in.
    static constexpr std::chrono::milliseconds kDrainSlice{10};
    // A reply taken and only partly applied (a listing batch), carried on with first.
    std::optional<ThreadMessage> m_partReply;

    CLogBar* m_logBar = nullptr;
    CQueuePane* m_queuePane = nullptr; // the transfer queue, under the views
    CCommsStatusWnd* m_statusWnd = nullptr;
    CColumnHeader* m_info = nullptr;
    CnavloView* m_tree = nullptr;
    Cnavlov2* m_list = nullptr;
    // Belongs to a modal dialog while it is shown from one, else to this window.
    QPointer<CHelpWindow> m_help;
    QSplitter* m_columns = nullptr;
    QSplitter* m_leftColumn = nullptr;
    QSplitter* m_rightColumn = nullptr;
    QLabel* m_transferPane = nullptr;
    QLabel* m_ratePane = nullptr;
    QProgressBar* m_progress = nullptr;
    CLockPane* m_lockPane = nullptr; // shown while the connection is encrypted
    // Set by the first progress tick after the window last read the figures; one wake-up is
    // queued per set, however many ticks arrive before it runs.
    std::atomic<bool> m_progressPending{false};
    std::map<unsigned, QAction*> m_actions;
    QMenu* m_serverMenu = nullptr;
    QAction* m_recentSeparator = nullptr; // the recent server files go above it
    CWindowPlacement m_placement;
    CRecentFiles m_recentFiles;
    QTimer m_watchdog;
    QTimer m_commandRefresh;

    std::unique_ptr<CMacroCollection> m_ownMacros; // when the program gave none
    CMacroCollection* m_macros = nullptr;
    std::unique_ptr<CMacroRecording> m_recording;
    CMacroPlayer m_player;
    QToolBar* m_recordingBar = nullptr;

    std::unique_ptr<CftpCommThread> m_comms;
    std::unique_ptr<CnavloDoc> m_doc;
    bool m_keyboardElsewhere = false; // Qt was told that another program has the keyboard
};
