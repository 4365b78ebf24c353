// The main window's own commands: the table of what each does and when it is enabled, the
// lookups the menus, keys and views go through, and the help and pane commands.

#include <QApplication>
#include <QDialog>
#include <QProcess>
#include <QWhatsThis>

#include "platform/program_folder.h"
#include "shell/dialogs/about_dialog.h"
#include "shell/dialogs/catalogue_commands.h"
#include "shell/dialogs/sheet_system.h"
#include "shell/frame/main_frame.h"
#include "shell/panes/column_header.h"
#include "shell/panes/comms_status_wnd.h"
#include "shell/panes/log_bar.h"
#include "shell/views/navlo_view.h"
#include "shell/views/navlov2.h"

namespace {

using Run = std::function<void()>;

// A command that is always enabled.
FrameCommandHandler AlwaysEnabled(unsigned id, Run run,
                                  AfterCommand after = AfterCommand::kRefreshAndRegainKeyboard) {
    return FrameCommandHandler{id, std::move(run), [] { return true; }, after};
}

// A command that is enabled as the views, and then the document, say.
FrameCommandHandler EnabledByViews(unsigned id, Run run) {
    return FrameCommandHandler{id, std::move(run), {}, AfterCommand::kRefreshAndRegainKeyboard};
}

} // namespace

std::vector<FrameCommandHandler> CMainFrame::CommandHandlers() {
    using namespace Cmd;
    const auto macro = [this](unsigned id) {
        return FrameCommandHandler{id, [this, id] { OnMacroCommand(id); },
                                   [this, id] { return MacroCommandEnabled(id); },
                                   AfterCommand::kRefreshCommands};
    };
    const auto help = [this](QString (*page)()) { return [this, page] { ShowHelp(page()); }; };
    return {
        macro(kStartRecording),
        macro(kRestartRecording),
        macro(kPauseRecording),
        macro(kRunMacro),
        macro(kEditMacro),
        macro(kMacros),

        FrameCommandHandler{
            kCancel, [this] { PostCancel(); },
            [this] { return !m_status.IsCommsIdle() && m_status.GetCommsStatus() != COMMS_ENDED; },
            AfterCommand::kNothing},
        AlwaysEnabled(
            kExit, [this] { close(); }, AfterCommand::kNothing),
        AlwaysEnabled(kAbout, [this] { RunAboutDialog(this); }),
        AlwaysEnabled(kHelpIndex, help(&CHelpWindow::IndexPage)),
        AlwaysEnabled(kUsingHelp, help(&CHelpWindow::UsingHelpPage)),
        AlwaysEnabled(kHelp, [this] { ShowHelp(HelpTopicForFocus()); }),
        AlwaysEnabled(kContextHelp, [] { QWhatsThis::enterWhatsThisMode(); }),
        AlwaysEnabled(kNextPane, [this] { FocusNextPane(true); }),
        AlwaysEnabled(kPreviousPane, [this] { FocusNextPane(false); }),
        // No handler: the actions' own toggles show and hide the bars.
        AlwaysEnabled(kToolbar, {}),
        AlwaysEnabled(kStatusBar, {}),
        // The Archie search tool lies beside navlo; a missing one starts nothing, silently.
        AlwaysEnabled(kSearchInternet,
                      [] {
                          QProcess::startDetached(
                              QString::fromStdString(ProgramFolder() + "/solvane"), {},
                              QString::fromStdString(ProgramFolder()));
                      }),

        EnabledByViews(kNewConnection,
                       [this] {
                           if (SaveModified())
                               m_doc->OnNewDocument();
                       }),
        EnabledByViews(kOpen,
                       [this] {
                           if (SaveModified())
                               OpenServerFile();
                       }),
        EnabledByViews(kSave, [this] { SaveDocument(false); }),
        EnabledByViews(kSaveAs, [this] { SaveDocument(true); }),
        EnabledByViews(kAutoRefresh, [this] { m_doc->OnAutoRefresh(); }),
        EnabledByViews(kRetrieveTagged, [this] { m_doc->RetrieveTagged(); }),
        EnabledByViews(kSend, [this] { m_doc->SendFiles(false); }),
        EnabledByViews(kSendAs, [this] { m_doc->SendFiles(true); }),
        EnabledByViews(kSendFolder, [this] { m_doc->SendFolderContents(); }),
        EnabledByViews(kManualGet, [this] { m_doc->ManualGet(); }),
        EnabledByViews(kIndexFile, [this] { m_doc->ApplyLocalIndex(false); }),
        EnabledByViews(kMasterIndexFile, [this] { m_doc->ApplyLocalIndex(true); }),
        EnabledByViews(kListFile, [this] { m_doc->ImportLocalListFile(); }),
        EnabledByViews(kFind, [this] { m_doc->FindFile(); }),
        EnabledByViews(kFindNext, [this] { m_doc->FindNext(); }),
        EnabledByViews(kFindAll,
                       [this] {
                           RunFindInAllServers(this, *m_doc, m_options.profile,
                                               m_options.credentials,
                                               [this](const std::string& path) {
                                                   return SaveModified() && OpenDocument(path);
                                               });
                       }),
        EnabledByViews(kSystemOptions, [this] { ShowSystemOptions(); }),
    };
}

bool CMainFrame::CommandEnabled(unsigned id) const {
    if (std::optional<bool> own = m_commands.Enabled(id))
        return *own;
    if (m_list)
        if (std::optional<bool> view = m_list->CommandState(id))
            return *view;
    if (m_tree)
        if (std::optional<bool> view = m_tree->CommandState(id))
            return *view;
    return m_doc->IsCommandEnabled(id);
}

void CMainFrame::OnCommand(unsigned id) {
    // A command acts on the site map as it is: a name half typed in place is dropped first.
    if (m_tree)
        m_tree->CancelEdits();
    if (m_list)
        m_list->CancelEdits();
    if (!CommandEnabled(id))
        return;
    const FrameCommandHandler* own = m_commands.Find(id);
    const AfterCommand after = own ? own->after : AfterCommand::kRefreshAndRegainKeyboard;
    if (own && own->run)
        own->run();
    else
        ViewHandles(id);
    if (after == AfterCommand::kNothing)
        return;
    UpdateCommands();
    if (after == AfterCommand::kRefreshAndRegainKeyboard)
        RegainKeyboard();
}

bool CMainFrame::ViewHandles(unsigned id) {
    return m_list->HandleCommand(id) || m_tree->HandleCommand(id);
}

void CMainFrame::ShowSystemOptions() {
    if (m_options.profile == nullptr)
        return;
    RunSystemOptions(this, *m_options.profile, m_options.credentials,
                     [this](bool show) { m_logBar->setVisible(show && !m_options.compactMode); });
    m_logBar->SettingsChanged();
}

void CMainFrame::ShowHelp(const QString& page) {
    // A modal dialog lets the user read and scroll no window but its own: while one is open,
    // the help window is the dialog's, and it comes back to this window when the dialog ends.
    QWidget* owner = QApplication::activeModalWidget();
    if (owner == nullptr)
        owner = this;
    if (m_help == nullptr) {
        m_help = new CHelpWindow(owner);
    } else if (m_help->parentWidget() != owner) {
        m_help->hide();
        m_help->setParent(owner, Qt::Window);
    }
    if (auto* dialog = qobject_cast<QDialog*>(owner)) {
        connect(dialog, &QDialog::finished, m_help, [this, help = m_help] {
            if (help == nullptr || help->parentWidget() == this)
                return;
            const bool shown = help->isVisible();
            help->setParent(this, Qt::Window);
            if (shown)
                help->show();
        });
    }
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
