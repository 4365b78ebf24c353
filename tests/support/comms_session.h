#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/server_protocol.h"
#include "engine/ftp_comm_thread.h"
#include "engine/transfer_record.h"

// An error on a reply: {class, message id}; {0, 0} for none.
using ErrorPair = std::pair<std::int32_t, std::int32_t>;

// Records the dialogue as the log window would show it.
class CRecordingLogWindow : public ILogWindow {
public:
    void AppendLine(std::uint32_t colour, const std::string& text) override;
    std::vector<std::pair<std::uint32_t, std::string>> Lines() const;
    // Every line's text, one per line, for "contains" checks in failure messages.
    std::string Text() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<std::uint32_t, std::string>> m_lines;
};

// Records every status the engine passes through.
class CRecordingStatusListener : public IEngineStatusListener {
public:
    void StatusChanged(std::int32_t status) override;
    void ProgressChanged() override;
    void StartTransferDisplay(const TransferDisplay&) override {}
    void EndTransferDisplay() override {}
    std::vector<std::int32_t> Statuses() const;
    // Run at each progress change, on the thread that made it (the comms thread while data
    // flows), so a test can act at an exact point of a transfer. Set it before posting.
    void OnProgress(std::function<void()> hook);

private:
    mutable std::mutex m_mutex;
    std::vector<std::int32_t> m_statuses;
    std::function<void()> m_onProgress;
};

// The user-interface side of a running comms thread, for tests: the calling thread posts
// requests and drains the replies from its own queue, as the main window does.
class CCommsSession {
public:
    // fileBuffer: the comms thread's bytes per read or write of file data (see
    // CftpCommThread::Options); the engine's own default unless a benchmark compares sizes.
    // reuseTlsSession: see CftpCommThread::Options.
    // maxListingLines: see CftpCommThread::Options.
    explicit CCommsSession(HostAddressResolver resolver = SystemResolveAll,
                           std::size_t fileBuffer = CftpCommThread::Options{}.fileBuffer,
                           bool reuseTlsSession = true,
                           std::size_t maxListingLines = CftpCommThread::Options{}.maxListingLines);
    // SFTP sessions' files, so that a test reads and writes no known-hosts file or key of
    // the user running it.
    struct SftpFiles {
        std::string knownHosts; // the program's own known-hosts file
        std::string sshFolder;  // the user's OpenSSH folder
        std::vector<std::string> keyFiles;
    };
    explicit CCommsSession(const SftpFiles& sftp);
    ~CCommsSession();

    // Posts a request with text items 1-3 (empty ones are left out) and returns it.
    CommMessage* Post(std::uint8_t kind, std::uint8_t completion, const std::string& arg1 = {},
                      const std::string& arg2 = {}, const std::string& arg3 = {});
    // Posts a retrieve or send with its transfer record.
    CommMessage* PostTransfer(std::uint8_t kind, std::uint8_t completion,
                              const TransferRecord& record, const std::string& remote,
                              const std::string& local);
    // TLS as the engine takes it when the items are absent unless told: if the server offers
    // it, nothing accepted, someone to ask.
    void SetServer(const std::string& host, const std::string& user, const std::string& password,
                   std::uint16_t port, DataMode mode = DataMode::Passive,
                   TlsMode tls = TlsMode::IfOffered, const std::string& acceptedCertificate = {},
                   bool canAsk = true);
    // The server speaks SFTP: later requests on the session run over SSH.
    void SetSftpServer(const std::string& host, const std::string& user,
                       const std::string& password, std::uint16_t port, bool canAsk = true);
    // Seconds any wait for the server may last, sent with every later SetServer; the engine's
    // default (60) until set.
    void SetTimeout(std::uint32_t seconds) { m_timeout = seconds; }
    // Later posts (requests and SetServer) name session `id`; 0 (the default) names none.
    void UseSession(std::uint32_t id) { m_sessionId = id; }
    // The next post carries request id `id`, which CancelRequest can name.
    void NameNextRequest(std::uint32_t id) { m_nextRequestId = id; }
    void CancelRequest(std::uint32_t id);
    // Answers a certificate question the engine sent.
    void AnswerCertificate(const CommMessage* question, bool accept);
    // Answers a passphrase question with `passphrase`.
    void AnswerPassphrase(const CommMessage* question, const std::string& passphrase);
    void Cancel();

    // The next message coming back (null after a generous time, so a broken engine fails the
    // test instead of hanging it). The caller frees it with Done().
    CommMessage* NextReply(std::chrono::milliseconds limit = std::chrono::seconds(30));
    // Posts, waits for the reply and returns it.
    CommMessage* Run(std::uint8_t kind, const std::string& arg1 = {}, const std::string& arg2 = {},
                     const std::string& arg3 = {});
    static void Done(CommMessage* reply);
    // Runs a refresh and collects the entries it posts before the request comes back.
    struct Listing {
        CommMessage* reply = nullptr;
        std::vector<std::pair<std::string, ListingEntry>> entries; // name and record
        std::vector<std::string> targets;                          // link targets, in order
    };
    Listing Refresh(const std::string& folder);

    // The first error on a reply: {class, message id}, or {0, 0}.
    static ErrorPair Error(const CommMessage* reply);

    CEngineStatus& Status() { return m_status; }
    CRecordingLogWindow& LogWindow() { return m_logWindow; }
    CRecordingStatusListener& Listener() { return m_listener; }
    CftpCommThread& Thread() { return m_thread; }
    // What the comms thread reads as "Log To File" and "Log File" from now on.
    void SetLogFile(bool logToFile, const std::string& path);

private:
    CMessageQueue m_ui;
    CRecordingStatusListener m_listener;
    CEngineStatus m_status{&m_listener};
    std::optional<std::uint32_t> m_timeout;
    std::uint32_t m_sessionId = 0;
    std::uint32_t m_nextRequestId = 0;
    // Names the session and the request on a message about to be posted.
    void Address(CommMessage& message);
    CRecordingLogWindow m_logWindow;
    CftpCommThread::Options ThreadOptions(HostAddressResolver resolver, std::size_t fileBuffer,
                                          bool reuseTlsSession, std::size_t maxListingLines);
    static CftpCommThread::Options WithSftp(CftpCommThread::Options options, const SftpFiles& sftp);
    std::mutex m_settingsMutex;
    LogFileSettings m_logSettings;
    CftpCommThread m_thread;
};
