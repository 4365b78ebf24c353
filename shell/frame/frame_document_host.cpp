#include "shell/frame/frame_document_host.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QProcess>
#include <iostream>

#include "common/command_ids.h"
#include "common/name_text.h"
#include "common/stepping_worker.h"
#include "common/string_table.h"
#include "document/navlo_doc.h"
#include "shell/dialogs/certificate_dialog.h"
#include "shell/dialogs/file_dialog_filter.h"
#include "shell/dialogs/find_file_dialog.h"
#include "shell/dialogs/message_dialog.h"
#include "shell/dialogs/new_server_dialog.h"
#include "shell/dialogs/refresh_folder_dialog.h"
#include "shell/dialogs/text_question_dialog.h"
#include "shell/dialogs/worker_dialog.h"
#include "shell/panes/column_header.h"
#include "shell/panes/queue_pane.h"
#include "shell/table_text.h"
#include "shell/views/navlo_view.h"
#include "shell/views/navlov2.h"

CFrameDocumentHost::CFrameDocumentHost(QWidget& window, bool unattended, bool compactMode,
                                       WindowCalls calls)
    : m_window(window), m_unattended(unattended), m_compactMode(compactMode),
      m_calls(std::move(calls)) {}

void CFrameDocumentHost::Attach(const CnavloDoc& document, Panes panes) {
    m_document = &document;
    m_panes = panes;
}

void CFrameDocumentHost::DetachViews() {
    m_panes.tree = nullptr;
    m_panes.list = nullptr;
}

int CFrameDocumentHost::ShowMessage(unsigned stringId, unsigned style, const std::string& details) {
    return ShowMessageText(std::string(LoadString(stringId)), style, details);
}

int CFrameDocumentHost::ShowMessageText(const std::string& text, unsigned style,
                                        const std::string& details) {
    if (m_unattended) {
        std::cerr << TextForDisplay(text);
        if (!details.empty())
            std::cerr << "\n" << TextForDisplay(details);
        std::cerr << std::endl;
        return MSG_RESULT_CANCEL;
    }
    return ShowMessageDialog(&m_window, text, style, details);
}

bool CFrameDocumentHost::AskNewServer(NewServerValues& values) {
    return !m_unattended && RunNewServerDialog(&m_window, values);
}

int CFrameDocumentHost::AskRefreshFolder(const std::string& path, int days, int& choice) {
    return m_unattended ? REFRESH_CANCEL : RunRefreshFolderDialog(&m_window, path, days, choice);
}

bool CFrameDocumentHost::AskText(const std::string& prompt, std::string& text) {
    return !m_unattended &&
           RunTextQuestionDialog(&m_window, std::string(LoadString(IDS_FRAME_TITLE)), prompt, text);
}

bool CFrameDocumentHost::AskSecret(const std::string& prompt, std::string& text) {
    return !m_unattended &&
           RunTextQuestionDialog(&m_window, std::string(LoadString(IDS_FRAME_TITLE)), prompt, text,
                                 true);
}

bool CFrameDocumentHost::AskAcceptCertificate(const CertificateQuestion& question) {
    return !m_unattended && !m_compactMode && RunCertificateDialog(&m_window, question);
}

bool CFrameDocumentHost::AskSavePath(const std::string& folder, const std::string& name,
                                     std::string& path) {
    if (m_unattended)
        return false;
    const QString chosen = QFileDialog::getSaveFileName(
        &m_window, QString(), QString::fromStdString(folder + "/" + name), QString(), nullptr,
        QFileDialog::DontConfirmOverwrite);
    if (chosen.isEmpty())
        return false;
    path = chosen.toStdString();
    return true;
}

bool CFrameDocumentHost::AskServerFilePath(const std::string& folder, const std::string& name,
                                           std::string& path) {
    if (m_unattended)
        return false;
    QFileDialog dialog(&m_window, QString(), QString::fromStdString(folder),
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

bool CFrameDocumentHost::AskOpenFiles(const std::string& title, std::vector<std::string>& paths,
                                      bool& tooMany) {
    tooMany = false;
    if (m_unattended)
        return false;
    const QStringList chosen =
        QFileDialog::getOpenFileNames(&m_window, QString::fromStdString(title));
    for (const QString& path : chosen)
        paths.push_back(path.toStdString());
    return !paths.empty();
}

bool CFrameDocumentHost::AskOpenFile(unsigned filterId, const std::string& defaultExtension,
                                     std::string& path) {
    if (m_unattended)
        return false;
    QFileDialog dialog(&m_window);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(FileDialogFilter(filterId));
    dialog.setDefaultSuffix(QString::fromStdString(defaultExtension));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    path = dialog.selectedFiles().front().toStdString();
    return true;
}

bool CFrameDocumentHost::AskFindFiles(const std::string& heading, FindFilesValues& values) {
    return !m_unattended && RunFindFileDialog(&m_window, heading, values);
}

bool CFrameDocumentHost::RunWorker(CSteppingWorker& worker) {
    if (m_unattended) // nobody to press "Stop": the work runs to its end
        return RunWorkerToEnd(worker);
    const bool ok = RunWorkerDialog(&m_window, worker);
    m_calls.commandsChanged();
    return ok;
}

bool CFrameDocumentHost::AskFolder(const std::string& title, std::string& folder) {
    if (m_unattended)
        return false;
    const QString chosen =
        QFileDialog::getExistingDirectory(&m_window, QString::fromStdString(title));
    folder = chosen.toStdString();
    return !chosen.isEmpty();
}

void CFrameDocumentHost::UpdateAllViews(int hint, CFTP_Node* object) {
    if (m_panes.tree)
        m_panes.tree->OnUpdate(hint, object);
    if (m_panes.list)
        m_panes.list->OnUpdate(hint, object);
    // Without a site map the pane shows no folder of the one that went.
    if (hint == HINT_NEW_SITE_MAP && m_document != nullptr && m_document->GetServer() == nullptr)
        m_panes.info->ShowLogoEntry();
}

void CFrameDocumentHost::QueueChanged() {
    if (m_panes.queue && m_document)
        m_panes.queue->ShowQueue(m_document->TransferQueue());
}

void CFrameDocumentHost::PostCommand(unsigned commandId) {
    QMetaObject::invokeMethod(
        &m_window,
        [this, commandId] {
            if (commandId == Cmd::kClose)
                m_calls.close();
            else
                m_calls.runCommand(commandId);
        },
        Qt::QueuedConnection);
}

void CFrameDocumentHost::SetTitle(const std::string& title) {
    m_requestTitle = true;
    m_window.setWindowTitle(QString::fromStdString(title));
}

void CFrameDocumentHost::ShowInfo(const std::string& heading, const std::string& text, int style) {
    m_panes.info->ShowTextEntry(heading, text, style);
}

void CFrameDocumentHost::BeginViewer(const std::string& heading, int style) {
    m_panes.info->BeginViewer(heading, style);
}

void CFrameDocumentHost::AppendToViewer(const std::string& piece, std::uint32_t fileSize) {
    m_panes.info->AppendToViewer(piece, fileSize);
}

void CFrameDocumentHost::SelectTreeItem(HTREEITEM item) {
    if (m_panes.tree)
        m_panes.tree->SelectItem(item);
}

bool CFrameDocumentHost::OpenWithDesktop(const std::string& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

bool CFrameDocumentHost::StartProgram(const std::string& program,
                                      const std::vector<std::string>& arguments) {
    QStringList list;
    for (const std::string& argument : arguments)
        list << QString::fromStdString(argument);
    return QProcess::startDetached(QString::fromStdString(program), list);
}
