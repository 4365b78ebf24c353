/*
 * Runs a comms thread for a test and exchanges messages with it. Requests are built here, given
 * their session and request ids, and posted to the thread's queue; what comes back is taken from
 * m_ui, which the constructors make the calling thread's current queue before they start the comms
 * thread. The log window and status listener are filled from the engine's side while the test
 * reads them, so each guards its records with a mutex. A test names a server, posts requests,
 * takes replies with NextReply and gives them back with Done.
 */
#include "tests/support/comms_session.h"

#include <cstring>

void CRecordingLogWindow::AppendLine(std::uint32_t colour, const std::string& text) {
    std::lock_guard lock(m_mutex);
    m_lines.emplace_back(colour, text);
}

// Returns a copy, so the caller can walk it while further lines are appended.
std::vector<std::pair<std::uint32_t, std::string>> CRecordingLogWindow::Lines() const {
    std::lock_guard lock(m_mutex);
    return m_lines;
}

std::string CRecordingLogWindow::Text() const {
    std::string text;
    // Lines() takes the lock itself; holding the mutex here as well would deadlock, as it is not
    // recursive.
    for (const auto& line : Lines())
        text += line.second + "\n";
    return text;
}

void CRecordingStatusListener::StatusChanged(std::int32_t status) {
    std::lock_guard lock(m_mutex);
    m_statuses.push_back(status);
}

void CRecordingStatusListener::ProgressChanged() {
    // The hook is copied under the lock and run outside it, so it may call Statuses() or
    // OnProgress() itself.
    std::function<void()> hook;
    {
        std::lock_guard lock(m_mutex);
        hook = m_onProgress;
    }
    if (hook)
        hook();
}

void CRecordingStatusListener::OnProgress(std::function<void()> hook) {
    std::lock_guard lock(m_mutex);
    m_onProgress = std::move(hook);
}

std::vector<std::int32_t> CRecordingStatusListener::Statuses() const {
    std::lock_guard lock(m_mutex);
    return m_statuses;
}

// m_thread is the last member declared, so the log window, status and settings that its options
// point to are constructed before it and destroyed after it.
CCommsSession::CCommsSession(HostAddressResolver resolver, std::size_t fileBuffer,
                             bool reuseTlsSession, std::size_t maxListingLines)
    : m_thread(ThreadOptions(std::move(resolver), fileBuffer, reuseTlsSession, maxListingLines)) {
    CMessageQueue::SetCurrent(&m_ui, &m_ui);
    m_thread.Start();
}

CCommsSession::CCommsSession(const SftpFiles& sftp)
    : m_thread(WithSftp(ThreadOptions(SystemResolveAll, CftpCommThread::Options{}.fileBuffer, true,
                                      CftpCommThread::Options{}.maxListingLines),
                        sftp)) {
    CMessageQueue::SetCurrent(&m_ui, &m_ui);
    m_thread.Start();
}

CftpCommThread::Options CCommsSession::ThreadOptions(HostAddressResolver resolver,
                                                     std::size_t fileBuffer, bool reuseTlsSession,
                                                     std::size_t maxListingLines) {
    CftpCommThread::Options options;
    options.logWindow = &m_logWindow;
    options.status = &m_status;
    // Called whenever the engine wants the settings, so a later SetLogFile takes effect without a
    // restart. The copy is made while the lock is held.
    options.logSettings = [this] {
        std::lock_guard lock(m_settingsMutex);
        return m_logSettings;
    };
    options.resolver = std::move(resolver);
    options.fileBuffer = fileBuffer;
    options.reuseTlsSession = reuseTlsSession;
    options.maxListingLines = maxListingLines;
    return options;
}

CftpCommThread::Options CCommsSession::WithSftp(CftpCommThread::Options options,
                                                const SftpFiles& sftp) {
    options.sftpKnownHosts = sftp.knownHosts;
    options.sshFolder = sftp.sshFolder;
    options.sftpKeyFiles = sftp.keyFiles;
    // Keeps keys held by the user's own SSH agent out of the test.
    options.useAgent = false;
    return options;
}

// The thread is cancelled, told to end and joined before m_ui is drained, since it may post
// replies until it stops. What is left is freed, as nobody will take it, and the current queue is
// cleared before m_ui goes away.
CCommsSession::~CCommsSession() {
    m_thread.FrameDestroyed();
    m_thread.Queue()->Post(ThreadMessage{WM_COMM_CANCEL, 0, nullptr});
    m_thread.Queue()->Post(ThreadMessage{WM_COMM_END, 0, nullptr});
    m_thread.Join();
    while (auto left = m_ui.TryTake())
        if (left->message)
            CommMessage::Free(left->message);
    CMessageQueue::SetCurrent(nullptr, nullptr);
}

CommMessage* CCommsSession::Post(std::uint8_t kind, std::uint8_t completion,
                                 const std::string& arg1, const std::string& arg2,
                                 const std::string& arg3) {
    CommMessage* message = CommMessage::Create();
    message->Init(m_thread.Queue(), 0, kind, completion, nullptr);
    if (!arg1.empty())
        message->AddText(ItemArg1, arg1);
    if (!arg2.empty())
        message->AddText(ItemArg2, arg2);
    if (!arg3.empty())
        message->AddText(ItemArg3, arg3);
    Address(*message);
    message->Post();
    return message;
}

// Unlike Post, this adds both paths even when empty, and leaves ItemArg1 unset.
CommMessage* CCommsSession::PostTransfer(std::uint8_t kind, std::uint8_t completion,
                                         const TransferRecord& record, const std::string& remote,
                                         const std::string& local) {
    CommMessage* message = CommMessage::Create();
    message->Init(m_thread.Queue(), 0, kind, completion, nullptr);
    message->transfer = record;
    message->AddText(ItemArg2, remote);
    message->AddText(ItemArg3, local);
    Address(*message);
    message->Post();
    return message;
}

// Gathers entries until a message of another kind arrives, which becomes the reply the caller must
// pass to Done. On a timeout the reply stays null and the entries so far are returned.
CCommsSession::Listing CCommsSession::Refresh(const std::string& folder) {
    Listing listing;
    Post(MsgRefreshFolder, 4, folder);
    while (CommMessage* message = NextReply()) {
        if (message->kind != MsgListingEntry) {
            listing.reply = message;
            break;
        }
        for (const ListedEntry& listed : message->listing) {
            listing.entries.emplace_back(listed.name, listed.entry);
            // Only links add a target, so the two lists do not share indexes: for a file a and
            // links b and c, targets[0] belongs to entries[1].
            if (listed.entry.type == 'l')
                listing.targets.push_back(listed.target);
        }
        // The entries were copied out above, because the message must not be used after this.
        Done(message);
    }
    return listing;
}

// Posted with completion 0 and without waiting. The accepted certificate and the timeout are left
// out when unset, which leaves the engine to its defaults.
void CCommsSession::SetServer(const std::string& host, const std::string& user,
                              const std::string& password, std::uint16_t port, DataMode mode,
                              TlsMode tls, const std::string& acceptedCertificate, bool canAsk) {
    CommMessage* message = CommMessage::Create();
    message->Init(m_thread.Queue(), 0, MsgSetServer, 0, nullptr);
    message->AddText(ItemArg1, host);
    message->AddText(ItemArg2, user);
    message->AddText(ItemArg3, password);
    message->AddU32(ItemPort, port);
    message->AddU32(ItemDataMode, static_cast<std::uint32_t>(mode));
    message->AddU32(ItemTlsMode, static_cast<std::uint32_t>(tls));
    if (!acceptedCertificate.empty())
        message->AddText(ItemAcceptedCertificate, acceptedCertificate);
    message->AddU32(ItemCanAsk, canAsk ? 1 : 0);
    if (m_timeout)
        message->AddU32(ItemTimeout, *m_timeout);
    Address(*message);
    message->Post();
}

void CCommsSession::SetSftpServer(const std::string& host, const std::string& user,
                                  const std::string& password, std::uint16_t port, bool canAsk) {
    CommMessage* message = CommMessage::Create();
    message->Init(m_thread.Queue(), 0, MsgSetServer, 0, nullptr);
    message->AddText(ItemArg1, host);
    message->AddText(ItemArg2, user);
    message->AddText(ItemArg3, password);
    message->AddU32(ItemPort, port);
    // This item selects SFTP; the data mode and TLS items that SetServer sends are left out.
    message->AddU32(ItemProtocol, static_cast<std::uint32_t>(ServerProtocol::Sftp));
    message->AddU32(ItemCanAsk, canAsk ? 1 : 0);
    if (m_timeout)
        message->AddU32(ItemTimeout, *m_timeout);
    Address(*message);
    message->Post();
}

// Carries the question's spare value back, where requests pass 0. It skips Address, so an id given
// to NameNextRequest still waits for the next request.
void CCommsSession::AnswerCertificate(const CommMessage* question, bool accept) {
    CommMessage* answer = CommMessage::Create();
    answer->Init(m_thread.Queue(), question->spare, MsgCertificateAnswer, 0, nullptr);
    answer->AddU32(ItemArg1, accept ? 1 : 0);
    answer->Post();
}

// Uses the same message kind as a certificate answer, with 1 for yes and the passphrase as a
// second item, added even when empty.
void CCommsSession::AnswerPassphrase(const CommMessage* question, const std::string& passphrase) {
    CommMessage* answer = CommMessage::Create();
    answer->Init(m_thread.Queue(), question->spare, MsgCertificateAnswer, 0, nullptr);
    answer->AddU32(ItemArg1, 1);
    answer->AddText(ItemArg2, passphrase);
    answer->Post();
}

void CCommsSession::SetLogFile(bool logToFile, const std::string& path) {
    std::lock_guard lock(m_settingsMutex);
    // Flag and path change together under the lock, so the engine cannot read a new flag with an
    // old path.
    m_logSettings = LogFileSettings{logToFile, path};
}

// The session id stays for later posts, while the request id is used up by one. After
// UseSession(2) and NameNextRequest(7), the first post carries 2 and 7, the second only 2.
// SetServer uses up the request id too.
void CCommsSession::Address(CommMessage& message) {
    if (m_sessionId != 0)
        message.AddU32(ItemSessionId, m_sessionId);
    if (m_nextRequestId != 0)
        message.AddU32(ItemRequestId, m_nextRequestId);
    m_nextRequestId = 0;
}

void CCommsSession::CancelRequest(std::uint32_t id) {
    ThreadMessage cancel{WM_COMM_CANCEL, 0, nullptr};
    // Cancel() leaves this field at its default and so names no request.
    cancel.requestId = id;
    m_thread.Queue()->Post(cancel);
}

void CCommsSession::Cancel() {
    m_thread.Queue()->Post(ThreadMessage{WM_COMM_CANCEL, 0, nullptr});
}

CommMessage* CCommsSession::NextReply(std::chrono::milliseconds limit) {
    const auto reply = m_ui.Wait(limit);
    return reply ? reply->message : nullptr;
}

// The completion is derived from the kind: kind 5 goes out with 105. The next message is returned
// whatever its kind, so a question from the engine can come back instead of the reply.
CommMessage* CCommsSession::Run(std::uint8_t kind, const std::string& arg1, const std::string& arg2,
                                const std::string& arg3) {
    Post(kind, 100 + kind, arg1, arg2, arg3);
    return NextReply();
}

// Accepts null, so the result of a timed-out NextReply can be passed straight in.
void CCommsSession::Done(CommMessage* reply) {
    if (reply)
        reply->Complete();
}

// A missing reply also gives {0, 0}, so a test that expects success must check the reply for null
// as well.
ErrorPair CCommsSession::Error(const CommMessage* reply) {
    std::int32_t errorClass = 0, id = 0;
    if (reply == nullptr || !reply->GetError(errorClass, id))
        return {0, 0};
    return {errorClass, id};
}
