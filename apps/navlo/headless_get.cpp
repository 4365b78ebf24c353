#include "apps/navlo/headless_get.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSocketNotifier>
#include <algorithm>
#include <iostream>

#include "common/command_ids.h"
#include "common/name_text.h"
#include "common/settings.h"
#include "common/stepping_worker.h"
#include "common/string_table.h"
#include "engine/ftp_comm_thread.h"

CHeadlessGet::CHeadlessGet(IProfile* profile, ICredentialStore* credentials) {
    CMessageQueue::SetCurrent(&m_replies, &m_replies);
    // No log window: the dialogue still goes to the log file when the settings ask for one.
    m_comms = std::make_unique<CftpCommThread>(
        CftpCommThread::Options{nullptr, &m_status, [] { return CurrentLogFileSettings(); }});
    // Nobody records or plays macros here, and nobody can be asked about a certificate.
    m_doc = std::make_unique<CnavloDoc>(CnavloDoc::Services{
        this, &m_status, m_comms->Queue(), credentials, nullptr, nullptr, profile, false});
    m_doc->OnNewDocument();
    m_replyNotifier = new QSocketNotifier(m_replies.WakeFd(), QSocketNotifier::Read, this);
    connect(m_replyNotifier, &QSocketNotifier::activated, this, [this] { DrainReplies(); });
    connect(&m_watchdog, &QTimer::timeout, this, [this] {
        m_comms->Queue()->Post(ThreadMessage{WM_COMM_CANCEL, 0, nullptr});
    });
}

CHeadlessGet::~CHeadlessGet() {
    m_watchdog.stop();
    if (m_status.GetCommsStatus() != COMMS_ENDED) {
        for (std::uint32_t number : {WM_COMM_CANCEL, WM_COMM_CANCEL, WM_COMM_END})
            m_comms->Queue()->Post(ThreadMessage{number, 0, nullptr});
    }
    m_comms->Join();
    // Replies that came too late go with the document's references still valid.
    while (auto left = m_replies.TryTake())
        if (left->message)
            CommMessage::Free(left->message);
    m_doc.reset();
    CMessageQueue::SetCurrent(nullptr, nullptr);
}

void CHeadlessGet::StartComms() {
    if (m_comms->Start())
        return;
    m_comms->Queue()->Close();
    m_status.SetCommsStatus(COMMS_OFFLINE);
    ShowMessage(IDS_WINSOCK_FAILED, MSG_OK | MSG_ICON_STOP, {});
}

void CHeadlessGet::Close() {
    QMetaObject::invokeMethod(
        this, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
}

int CHeadlessGet::ShowMessage(unsigned stringId, unsigned style, const std::string& details) {
    return ShowMessageText(std::string(LoadString(stringId)), style, details);
}

int CHeadlessGet::ShowMessageText(const std::string& text, unsigned /*style*/,
                                  const std::string& details) {
    std::cerr << TextForDisplay(text);
    if (!details.empty())
        std::cerr << "\n" << TextForDisplay(details);
    std::cerr << std::endl;
    return MSG_RESULT_CANCEL;
}

int CHeadlessGet::AskRefreshFolder(const std::string& /*path*/, int /*days*/, int& /*choice*/) {
    return REFRESH_CANCEL;
}

bool CHeadlessGet::AskOpenFiles(const std::string& /*title*/, std::vector<std::string>& /*paths*/,
                                bool& tooMany) {
    tooMany = false;
    return false;
}

bool CHeadlessGet::RunWorker(CSteppingWorker& worker) {
    return RunWorkerToEnd(worker); // nobody to press "Stop"
}

void CHeadlessGet::PostCommand(unsigned commandId) {
    // The document closes the program when the file has come; no other command has a window
    // to act in.
    if (commandId == Cmd::kClose)
        Close();
}

bool CHeadlessGet::OpenWithDesktop(const std::string& /*path*/) {
    return false; // the document falls back to the launch program
}

bool CHeadlessGet::StartProgram(const std::string& program,
                                const std::vector<std::string>& arguments) {
    QStringList list;
    for (const std::string& argument : arguments)
        list << QString::fromStdString(argument);
    return QProcess::startDetached(QString::fromStdString(program), list);
}

void CHeadlessGet::StatusChanged(std::int32_t /*status*/) {
    QMetaObject::invokeMethod(
        this, [this] { UpdateWatchdog(); }, Qt::QueuedConnection);
}

void CHeadlessGet::DrainReplies() {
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
    UpdateWatchdog();
}

void CHeadlessGet::UpdateWatchdog() {
    const int interval = std::clamp(Settings().timeoutSeconds, 0, kMaxTimeoutSeconds) * 1000;
    if (m_status.GetCommsStatus() == COMMS_WAITING_ACK) {
        if (!m_watchdog.isActive() && interval > 0)
            m_watchdog.start(interval);
    } else {
        m_watchdog.stop();
    }
}
