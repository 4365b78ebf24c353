// The main window as the document's host: its messages, questions, file choices and views.

#include "shell/frame/main_frame.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QProcess>
#include <iostream>

#include "common/name_text.h"
#include "index/stepping_worker.h"
#include "shell/dialogs/certificate_dialog.h"
#include "shell/dialogs/file_dialog_filter.h"
#include "shell/dialogs/find_file_dialog.h"
#include "shell/dialogs/message_dialog.h"
#include "shell/dialogs/new_server_dialog.h"
#include "shell/dialogs/refresh_folder_dialog.h"
#include "shell/dialogs/text_question_dialog.h"
#include "shell/dialogs/worker_dialog.h"
#include "shell/panes/column_header.h"
#include "shell/table_text.h"
#include "shell/views/navlo_view.h"
#include "shell/views/navlov2.h"

// Only looks up the string; the rest is left to ShowMessageText, so a message given by id follows
// the same unattended rule as one given as text.
int CMainFrame::ShowMessage(unsigned stringId, unsigned style, const std::string& details) {
    return ShowMessageText(std::string(LoadString(stringId)), style, details);
}

int CMainFrame::ShowMessageText(const std::string& text, unsigned style,
                                const std::string& details) {
    // With nobody to click, the text and any details go to standard error and the answer is always
    // cancel, even for a style that offers no such button. A caller must therefore not read cancel
    // as a choice someone made.
    if (m_options.unattended) {
        std::cerr << TextForDisplay(text);
        if (!details.empty())
            std::cerr << "\n" << TextForDisplay(details);
        std::cerr << std::endl;
        return MSG_RESULT_CANCEL;
    }
    return ShowMessageDialog(this, text, style, details);
}

bool CMainFrame::AskNewServer(NewServerValues& values) {
    // The unattended test comes first, so no dialog is built and values stay as the caller passed
    // them.
    return !m_options.unattended && RunNewServerDialog(this, values);
}

int CMainFrame::AskRefreshFolder(const std::string& path, int days, int& choice) {
    // When unattended, choice is not written; the caller has only the returned REFRESH_CANCEL to
    // go by.
    return m_options.unattended ? REFRESH_CANCEL : RunRefreshFolderDialog(this, path, days, choice);
}

bool CMainFrame::AskText(const std::string& prompt, std::string& text) {
    return !m_options.unattended &&
           RunTextQuestionDialog(this, std::string(LoadString(IDS_FRAME_TITLE)), prompt, text);
}

bool CMainFrame::AskAcceptCertificate(const CertificateQuestion& question) {
    // The compact window refuses the certificate without asking, just as an unattended run does,
    // although it still shows the other questions. A refusal is the answer whenever no one has
    // seen the dialog.
    return !m_options.unattended && !m_options.compactMode && RunCertificateDialog(this, question);
}

bool CMainFrame::AskSavePath(const std::string& folder, const std::string& name,
                             std::string& path) {
    if (m_options.unattended)
        return false;
    // DontConfirmOverwrite makes the dialog return the name of an existing file without a
    // question. A caller that minds replacing a file has to find that out for itself.
    const QString chosen =
        QFileDialog::getSaveFileName(this, QString(), QString::fromStdString(folder + "/" + name),
                                     QString(), nullptr, QFileDialog::DontConfirmOverwrite);
    // A cancelled dialog gives an empty string, and path then keeps its old value.
    if (chosen.isEmpty())
        return false;
    path = chosen.toStdString();
    return true;
}

bool CMainFrame::AskServerFilePath(const std::string& folder, const std::string& name,
                                   std::string& path) {
    if (m_options.unattended)
        return false;
    // Built by hand and not through getSaveFileName, which has no way to set a default suffix.
    // Typing "plant" gives "plant.svr", and the dialog itself asks before replacing a file.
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
    // Cleared on every path, the unattended one included. This dialog puts no limit on the number
    // of files, so the flag is not set again below.
    tooMany = false;
    if (m_options.unattended)
        return false;
    const QStringList chosen = QFileDialog::getOpenFileNames(this, QString::fromStdString(title));
    // Names are appended and the result looks at the whole vector, so the caller must pass an
    // empty one; otherwise a cancelled dialog would still return true.
    for (const QString& path : chosen)
        paths.push_back(path.toStdString());
    return !paths.empty();
}

bool CMainFrame::AskOpenFile(unsigned filterId, const std::string& defaultExtension,
                             std::string& path) {
    if (m_options.unattended)
        return false;
    QFileDialog dialog(this);
    // ExistingFile lets the dialog accept one name only, and only if that file exists, so path
    // needs no such check after a true result.
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(FileDialogFilter(filterId));
    dialog.setDefaultSuffix(QString::fromStdString(defaultExtension));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    path = dialog.selectedFiles().front().toStdString();
    return true;
}

bool CMainFrame::AskFindFiles(const std::string& heading, FindFilesValues& values) {
    return !m_options.unattended && RunFindFileDialog(this, heading, values);
}

bool CMainFrame::RunWorker(CSteppingWorker& worker) {
    if (m_options.unattended) // nobody to press "Stop": the work runs to its end
        return RunWorkerToEnd(worker);
    // The call returns when the dialog has closed. By then the work may have changed which
    // commands apply, so their states are refreshed before the result goes back.
    const bool ok = RunWorkerDialog(this, worker);
    UpdateCommands();
    return ok;
}

bool CMainFrame::AskFolder(const std::string& title, std::string& folder) {
    if (m_options.unattended)
        return false;
    const QString chosen = QFileDialog::getExistingDirectory(this, QString::fromStdString(title));
    // Written before the test for cancel: a cancelled dialog empties folder, while the file
    // questions above leave their path untouched.
    folder = chosen.toStdString();
    return !chosen.isEmpty();
}

void CMainFrame::UpdateAllViews(int hint, CFTP_Node* object) {
    // Each view is tested on its own, because an update can come while one or both do not exist.
    // The tree is updated before the list, with the same hint and object.
    if (m_tree)
        m_tree->OnUpdate(hint, object);
    if (m_list)
        m_list->OnUpdate(hint, object);
    // Without a site map the pane shows no folder of the one that went.
    if (hint == HINT_NEW_SITE_MAP && m_doc->GetServer() == nullptr)
        m_info->ShowLogoEntry();
}

void CMainFrame::PostCommand(unsigned commandId) {
    // Queued, so the command runs from the event loop after the caller has returned, never inside
    // the document call that posted it. The id is captured by value for that reason, and with this
    // as the context object the call is dropped if the window is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this, commandId] {
            // Close goes through QWidget::close, so the window's close handling can still refuse;
            // every other id is handled like a command picked by the user.
            if (commandId == Cmd::kClose)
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
    // fromLocalFile keeps characters such as # and % as part of the file name, where parsing the
    // path as a URL would give them a meaning.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

bool CMainFrame::StartProgram(const std::string& program,
                              const std::vector<std::string>& arguments) {
    QStringList list;
    for (const std::string& argument : arguments)
        list << QString::fromStdString(argument);
    // The arguments go as a list, so one with spaces stays a single argument. The program runs
    // detached and outlives this window; true means that it started and says nothing of how it
    // ends.
    return QProcess::startDetached(QString::fromStdString(program), list);
}

// The engine's notifications: only queued work for this thread.
