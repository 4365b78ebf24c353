#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/server_protocol.h"
#include "engine/comm_message.h"
#include "engine/dialogue_log.h"
#include "engine/engine_status.h"
#include "engine/ftp/ftp_session.h"
#include "engine/ftp/session.h"
#include "engine/message_queue.h"
#include "net/host_lookup.h"

// The comms thread: owns every socket of navlo, serves the requests posted to Queue(), each on
// the session it names (ItemSessionId; the default session without it), one at a time on
// each session and the sessions side by side, driven by readiness: one poll() over every
// session's sockets and the queue, with the sessions' timeouts as its timer. It
// writes the FTP dialogue to the log, keeps the engine status, and sends each finished request
// back to its sender with the results attached. A cancel names a request (ItemRequestId): a
// queued one comes back unserved, a running one has its wait interrupted; a cancel naming none
// interrupts whatever runs.
//
// Threads: construct, Start() and post from the user-interface thread; everything else runs on
// the comms thread. Replies arrive on the reply window's (or sender's) queue, in order.
class CftpCommThread : public ISessionServices {
public:
    struct Options {
        ILogWindow* logWindow = nullptr;
        CEngineStatus* status = nullptr; // the main frame's store
        std::function<LogFileSettings()> logSettings;
        HostAddressResolver resolver = SystemResolveAll;
        // Bytes moved per read or write of file data. Restart offsets stay on 1024-byte
        // boundaries and to-window pieces keep their own size, whatever this is.
        std::size_t fileBuffer = 256 * 1024;
        // Data connections resume the control connection's TLS session, as servers that
        // check it require. false only to see such a server refuse them.
        bool reuseTlsSession = true;
        // A folder listing stops as failed past this many lines, or at a line longer than
        // this many bytes: a server that never ends one cannot use up the memory.
        std::size_t maxListingLines = 5'000'000;
        std::size_t maxListingLine = 64 * 1024;
        // SFTP sessions: the program's own known-hosts file (empty: the default one in the
        // user's configuration folder), the user's OpenSSH folder (empty: ~/.ssh), more key
        // files to try, and whether the ssh-agent is asked.
        std::string sftpKnownHosts{};
        std::string sshFolder{};
        std::vector<std::string> sftpKeyFiles{};
        bool useAgent = true;
    };

    // Where accepted SSH host keys are kept unless told otherwise.
    static std::string DefaultKnownHostsFile();

    explicit CftpCommThread(Options options);
    // Ends the thread (as message 1026 does) if it still runs, and waits for it.
    ~CftpCommThread() override;
    CftpCommThread(const CftpCommThread&) = delete;
    CftpCommThread& operator=(const CftpCommThread&) = delete;

    bool Start();
    // Where requests and the cancel and end messages are posted: the thread's "id".
    CMessageQueue* Queue() { return &m_queue; }
    // Waits until the thread has ended (after message 1026).
    void Join();

    // The main frame is going: stop touching its status store and its log window.
    void FrameDestroyed();
    // Lines go to the log file only from now on.
    void DetachLogWindow() { m_log.DetachLogWindow(); }

private:
    // ISessionServices
    void Log(std::uint32_t colour, const std::string& text) override { m_log.Log(colour, text); }
    void SetStatus(std::int32_t status) override;
    CEngineStatus* Status() override;
    std::uint32_t NextQuestion() override { return ++m_questions; }
    bool CancelPending(std::uint32_t requestId) override {
        return m_queue.TakeCancel(requestId) || m_queue.EndPending();
    }

    // One session and the requests that wait for it, first in, first out.
    struct SessionSlot {
        std::unique_ptr<ISession> session;
        ServerProtocol protocol = ServerProtocol::Ftp;
        std::deque<CommMessage*> requests;
    };

    void Run();
    // Waits until a session's descriptor is ready, its deadline passes or a message comes,
    // and hands the sessions what happened.
    void WaitAndDispatch();
    // Takes the messages that wait; false once the thread is to end.
    bool TakeMessages();
    // Starts the next request of each session that is free, and completes the ones finished.
    void ServeReady();
    void Complete(std::uint32_t id, SessionSlot& slot, CommMessage* request);
    // The session a request names, made when it is first named.
    SessionSlot& SlotFor(const CommMessage& request);
    // A session of the protocol a server request names, replacing one of another protocol.
    void MakeSession(std::uint32_t id, SessionSlot& slot, ServerProtocol protocol);
    // A cancel naming a request: a queued one comes back unserved, a running one is
    // interrupted; naming none, whatever runs is interrupted.
    void Cancel(std::uint32_t requestId);

    Options m_options;
    CMessageQueue m_queue;
    CDialogueLog m_log;
    std::thread m_thread;
    std::atomic<bool> m_frameAlive{true};
    std::map<std::uint32_t, SessionSlot> m_sessions;
    std::uint32_t m_questions = 0; // certificate questions asked, to number them
};
