#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "common/settings.h"
#include "document/navlo_doc.h"
#include "tests/support/comms_session.h"
#include "tests/support/fake_credential_store.h"
#include "tests/support/memory_profile.h"
#include "tests/support/memory_tree.h"
#include "tests/support/scripted_host.h"
#include "tests/support/temp_dir.h"

// A whole document with the real comms thread, a scripted host and an in-memory folder tree:
// the test thread plays the main window, handing every reply to the document in order.
class CDocumentSession {
public:
    // `player`: a macro player the document hands its outcomes to; null, never playing.
    // `saved`: told after each save, as the document's Services say.
    explicit CDocumentSession(
        IMacroPlayer* player = nullptr,
        std::function<void(const CFTP_Server&, const std::string&)> saved = {});
    // SFTP servers' host keys and the login keys come from `sftp`, not the user's own files;
    // `canAsk` false: unattended, as "-get" runs hidden. The servers' choices (their protocol
    // among them) are kept in `profile`.
    CDocumentSession(const CCommsSession::SftpFiles& sftp, bool canAsk,
                     IMacroPlayer* player = nullptr);
    ~CDocumentSession();

    // Hands replies to the document until `done` holds; false when they stopped coming first.
    bool PumpUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds limit = std::chrono::seconds(60));
    // Until the engine is idle and nothing is pending for the document.
    bool PumpUntilIdle();

    // Settings for new connections to 127.0.0.1:port, downloading into Downloads().
    void UseServerPort(std::uint16_t port);
    std::string Downloads() const { return m_dir.File("Downloads"); }
    std::string Scratch(const std::string& name) const { return m_dir.File(name); }

    CScriptedHost host;
    CMemoryTree tree;
    CFakeCredentialStore credentials;
    CMemoryProfile profile;
    std::unique_ptr<CCommsSession> comms;
    std::unique_ptr<CnavloDoc> doc;

private:
    void Start(std::unique_ptr<CCommsSession> session, bool canAsk, IMacroPlayer* player,
               IProfile* profile,
               std::function<void(const CFTP_Server&, const std::string&)> saved);
    CTempDir m_dir;
    NavloSettings m_settings;
    std::size_t m_liveAtStart = 0;
};
