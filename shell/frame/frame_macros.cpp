// The main window's macro commands: recording (Start/Stop, Pause/Restart) with its floating
// tool bar, and what recording needs of the window (the save offer, the document's path).

#include <QAction>
#include <QMessageBox>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <iostream>

#include "common/command_ids.h"
#include "common/name_text.h"
#include "common/settings.h"
#include "common/string_table.h"
#include "macro/macro_name.h"
#include "macro/run/run_log.h"
#include "shell/dialogs/edit_macro_dialog.h"
#include "shell/dialogs/macro_run_dialog.h"
#include "shell/dialogs/macros_dialog.h"
#include "shell/frame/main_frame.h"
#include "shell/help/help_window.h"
#include "shell/table_text.h"

// Decides whether a macro command can be used now, from the comms status and the state of the
// recording. Pause is the one command that ignores the comms status, so a recording can be paused
// while a transfer is under way.
bool CMainFrame::MacroCommandEnabled(unsigned id) const {
    const std::int32_t status = m_status.GetCommsStatus();
    const bool offlineOrIdle = status == COMMS_OFFLINE || status == COMMS_IDLE;
    switch (id) {
    case Cmd::kPauseRecording:
        return m_recording->IsRecording();
    case Cmd::kRestartRecording:
        // Restart needs a macro that is being recorded but is not active at the moment, which is
        // the paused state.
        return m_recording->RecordingMacro() != nullptr && !m_recording->IsActive() &&
               offlineOrIdle;
    case Cmd::kRunMacro:
    case Cmd::kEditMacro:
        return m_recording->RecordingMacro() != nullptr && offlineOrIdle;
    default:
        // Covers starting and stopping a recording and the macros dialog, which need no macro but
        // do need the connection to be offline or idle.
        return offlineOrIdle;
    }
}

void CMainFrame::OnMacroCommand(unsigned id) {
    switch (id) {
    case Cmd::kStartRecording:
        // One command both starts and stops; UpdateMacroCommands changes its menu text to match.
        m_recording->StartStop();
        break;
    case Cmd::kPauseRecording:
    case Cmd::kRestartRecording:
        m_recording->PauseRestart();
        break;
    case Cmd::kRunMacro:
        if (CMacro* macro = m_recording->RecordingMacro()) {
            // Recording is made inactive for the run, so that the macro's own steps are not
            // recorded into it while it plays. It is made active again before StartStop, which
            // then ends the recording and stores it. The result of the run is not looked at: a
            // macro with failed steps is stored too.
            m_recording->SetActive(false);
            RunOneMacro(*macro);
            m_recording->SetActive(true);
            m_recording->StartStop(); // stored
        }
        break;
    case Cmd::kEditMacro:
        if (CMacro* macro = m_recording->RecordingMacro()) {
            // Copied before the dialog opens, since the edit may change the text in the macro and
            // KeepServerAfterEdit needs the earlier value.
            const std::string serverBefore = macro->GetLastServerText();
            EditMacro(
                this, *macro, *m_macros, [this] { ShowHelp(CHelpWindow::IndexPage()); }, macro);
            m_recording->KeepServerAfterEdit(serverBefore);
        }
        break;
    case Cmd::kMacros:
        ShowMacrosDialog();
        break;
    default:
        break;
    }
}

void CMainFrame::ShowMacrosDialog() {
    const MacrosDialogResult result =
        RunMacrosDialog(this, *m_macros, m_recording->RecordingMacro(),
                        [this] { ShowHelp(CHelpWindow::IndexPage()); });
    // Saved however the dialog was left, and before anything is run or resumed, so edits made in
    // it do not depend on what follows.
    SaveMacros();
    // A choice about recording ends the method, so a macro is never run in the same go. A null
    // recording means stop; otherwise the given macro is resumed, but only if none is being
    // recorded already.
    if (result.recordingChosen) {
        if (result.recording == nullptr) {
            if (m_recording->RecordingMacro())
                m_recording->StartStop(); // stop and store
        } else if (m_recording->RecordingMacro() == nullptr) {
            m_recording->Resume(result.recording);
        }
        return;
    }
    if (result.run && !m_player.IsPlaying())
        RunOneMacro(*result.run);
}

// Runs one macro to its end. RunMacro calls back with a worker, and the dialog made for it runs
// modally over the window; accepting it counts as success. An unattended run passes closeAtEnd, so
// that the dialog does not wait for someone to close it.
MacroRunResult CMainFrame::RunOneMacro(CMacro& macro) {
    const std::string serverDirectory = Settings().serverDirectory;
    const std::string logPath = MacroLogPath(serverDirectory, macro.GetName());
    const bool closeAtEnd = m_options.unattended;
    MacroRunResult result =
        RunMacro(macro, *m_doc, m_player, serverDirectory, [&](CMacroRunWorker& worker) {
            CMacroRunDialog dialog(this, worker, macro, logPath, closeAtEnd);
            return dialog.exec() == QDialog::Accepted;
        });
    // Only a macro that never started is reported here, and only if there is a text to show.
    if (!result.started && !result.errorText.empty())
        m_host->ShowMessageText(result.errorText, MSG_OK, {});
    // A script sees what failed without opening the log.
    if (m_options.unattended)
        for (const std::string& failure : result.failures)
            std::cerr << TextForDisplay(macro.GetName() + ": " + failure) << std::endl;
    UpdateCommands();
    return result;
}

// Runs every macro whose name matches, one after another in list order, and sums up the results in
// one outcome. Nothing is run while another macro is playing.
MacroRunOutcome CMainFrame::RunNamedMacro(const std::string& name) {
    if (m_player.IsPlaying())
        return MacroRunOutcome::NotRun;
    const std::string wanted = TrimmedMacroName(name);
    // Gathered before the first run, so the list is no longer being walked when a macro does its
    // work. The pointers do not own the macros; m_macros must keep them until the last run is
    // over.
    std::vector<CMacro*> matches;
    for (const auto& macro : m_macros->Macros())
        if (SameMacroName(macro->GetName(), wanted))
            matches.push_back(macro.get());
    if (matches.empty()) {
        m_host->ShowMessageText(FormatString(IDS_MACRO_NOT_FOUND, {wanted}), MSG_OK, {});
        return MacroRunOutcome::NotRun;
    }
    MacroRunOutcome outcome = MacroRunOutcome::AllSucceeded;
    for (CMacro* macro : matches) {
        const MacroRunResult result = RunOneMacro(*macro);
        // A macro that cannot start ends the series, and NotRun replaces whatever the earlier ones
        // achieved.
        if (!result.started)
            return MacroRunOutcome::NotRun;
        // An unsaved site map outranks failed steps and is never downgraded. If the first macro
        // has a failed step, the second cannot save and the third has a failed step, the outcome
        // goes SomeFailed, SiteMapNotSaved and stays there.
        if (result.siteMapNotSaved)
            outcome = MacroRunOutcome::SiteMapNotSaved;
        else if (result.anyStepFailed && outcome == MacroRunOutcome::AllSucceeded)
            outcome = MacroRunOutcome::SomeFailed;
    }
    return outcome;
}

// Settles a recording in progress before the window quits. True means that quitting may go on,
// which is also the answer when nothing is being recorded; false means the user wants to stay.
bool CMainFrame::EndRecordingToQuit() {
    const CMacro* macro = m_recording->RecordingMacro();
    if (macro == nullptr)
        return true;
    // Nobody is there to answer: what was recorded is kept, as Stop would keep it.
    if (m_options.unattended) {
        m_recording->StartStop();
        return true;
    }
    QMessageBox question(
        QMessageBox::Question, TableText(IDS_FRAME_TITLE),
        QString::fromStdString(FormatString(IDS_QUIT_WHILE_RECORDING, {macro->GetName()})),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    question.setObjectName(QStringLiteral("quitWhileRecording"));
    question.setDefaultButton(QMessageBox::Save);
    question.setEscapeButton(QMessageBox::Cancel);
    switch (question.exec()) {
    case QMessageBox::Save:
        m_recording->StartStop(); // stored and saved
        return true;
    case QMessageBox::Discard:
        m_recording->Discard();
        return true;
    default: // Cancel, or the question closed: not quitting, recording goes on
        return false;
    }
}

void CMainFrame::UpdateMacroCommands() {
    if (QAction* start = Action(Cmd::kStartRecording))
        start->setText(TableText(m_recording->RecordingMacro() ? IDS_MENU_STOP_RECORDING
                                                               : IDS_MENU_START_RECORDING));
}

bool CMainFrame::SaveModifiedDocuments() {
    return SaveModified();
}

std::string CMainFrame::DocumentPath() const {
    return m_doc->GetPathName();
}

void CMainFrame::DiscardSiteMap() {
    m_doc->OnCloseDocument();
}

void CMainFrame::ShowRecordingToolBar(bool shown) {
    if (!shown) {
        // Deleted later and not at once, because the click that ends the recording may come from a
        // button on this very bar. The pointer is cleared right away, so the next call with shown
        // set makes a new bar.
        if (m_recordingBar)
            m_recordingBar->deleteLater();
        m_recordingBar = nullptr;
        return;
    }
    // A bar that is already up is left where the user may have dragged it.
    if (m_recordingBar || m_options.compactMode)
        return;
    m_recordingBar = new QToolBar(TableText(IDS_RECORDING_TOOLBAR_NAME), this);
    m_recordingBar->setObjectName(QStringLiteral("recordingToolBar"));
    QStyle* look = style();
    const std::pair<unsigned, QStyle::StandardPixmap> icons[] = {
        {Cmd::kPauseRecording, QStyle::SP_MediaPause},
        {Cmd::kRestartRecording, QStyle::SP_MediaPlay},
        {Cmd::kStartRecording, QStyle::SP_MediaStop},
        {Cmd::kEditMacro, QStyle::SP_FileDialogDetailedView},
        {Cmd::kRunMacro, QStyle::SP_MediaSeekForward}};
    for (const auto& [button, icon] : icons)
        if (QAction* action = Action(button)) {
            // The actions are the window's own and so carry the icon wherever else they appear.
            // Start keeps an icon it already has; the others take the standard one each time.
            if (action->icon().isNull() || button != Cmd::kStartRecording)
                action->setIcon(look->standardIcon(icon));
            m_recordingBar->addAction(action);
        }
    addToolBar(Qt::TopToolBarArea, m_recordingBar);
    // Floated near the top right of the panes, where it covers the least.
    m_recordingBar->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    // Before the columns exist, the window itself serves as the reference for the position.
    const QWidget* panes = m_columns ? static_cast<QWidget*>(m_columns) : this;
    const QPoint topRight = panes->mapToGlobal(panes->rect().topRight());
    // The size is settled before the move. With the top right corner at (1000, 100) the bar goes
    // to (880, 150). The show call is needed because changing the window flags hides a widget.
    m_recordingBar->adjustSize();
    m_recordingBar->move(topRight.x() - 120, topRight.y() + 50);
    m_recordingBar->show();
}

void CMainFrame::SaveMacros() {
    // Without a macro file nothing is written, and changes last only as long as the program runs.
    if (!m_options.macroFile.empty())
        m_macros->SaveMacros(m_options.macroFile, *m_host);
}
