/*
 * Runs a document against a comms thread with the calling thread in the main window's place. Both
 * constructors go through Start, which applies the test settings, takes or creates the comms
 * session, wires it into the document's services and opens an empty document. After that, replies
 * reach the document only while a caller is inside PumpUntil, which takes them from the session
 * one at a time.
 */
#include "tests/support/document_session.h"

#include <filesystem>

#include "engine/comm_message.h"
#include "engine/engine_status.h"
#include "tests/support/test_settings.h"

CDocumentSession::CDocumentSession(
    IMacroPlayer* player, std::function<void(const CFTP_Server&, const std::string&)> saved) {
    Start(nullptr, true, player, nullptr, std::move(saved));
}

CDocumentSession::CDocumentSession(const CCommsSession::SftpFiles& sftp, bool canAsk,
                                   IMacroPlayer* player) {
    Start(std::make_unique<CCommsSession>(sftp), canAsk, player, &profile, {});
}

void CDocumentSession::Start(std::unique_ptr<CCommsSession> session, bool canAsk,
                             IMacroPlayer* player, IProfile* choices,
                             std::function<void(const CFTP_Server&, const std::string&)> saved) {
    m_settings = TestSettings(m_dir);
    m_settings.userNameType = 0;
    m_settings.viewFilesAsAscii = true;
    m_settings.defaultLaunchExecutable = "xdg-open";
    ApplySettings(m_settings);
    // Read before a session is created or the document opened, so messages left alive by earlier
    // tests count as the baseline and PumpUntilIdle waits only for this session's own.
    m_liveAtStart = CommMessage::LiveCount();
    comms = session ? std::move(session) : std::make_unique<CCommsSession>();
    CnavloDoc::Services services{&host,        &comms->Status(), comms->Thread().Queue(),
                                 &credentials, nullptr,          player};
    services.canAsk = canAsk;
    services.profile = choices;
    services.saved = std::move(saved);
    doc = std::make_unique<CnavloDoc>(services);
    doc->ShowSiteMapIn(&tree);
    doc->OnNewDocument(); // the empty document of start-up
}

CDocumentSession::~CDocumentSession() {
    comms.reset(); // the thread ends first: nothing more comes back
    doc.reset();
}

void CDocumentSession::UseServerPort(std::uint16_t port) {
    m_settings.useDefaultPort = false;
    m_settings.usePort = port;
    ApplySettings(m_settings);
}

bool CDocumentSession::PumpUntil(const std::function<bool()>& done,
                                 std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        // The wait is capped at 200 ms so that `done` is tested again even when no reply arrives;
        // with 50 ms left before the deadline it waits 50 ms.
        CommMessage* message = comms->NextReply(std::min(left, std::chrono::milliseconds(200)));
        if (message == nullptr)
            continue;
        // The kind is read before Complete(), which may free the message.
        doc->OnRequestComplete(message->kind, message);
        message->Complete(); // frees it, unless the document gave it a new completion kind
    }
    return true;
}

bool CDocumentSession::PumpUntilIdle() {
    // Every request and reply is a live message until it has been handled: none left over
    // from this session means nothing is pending.
    return PumpUntil([this] { return CommMessage::LiveCount() == m_liveAtStart; });
}
