#pragma once

#include <QObject>
#include <QTimer>
#include <atomic>
#include <memory>

#include "document/navlo_doc.h"
#include "engine/engine_status.h"
#include "engine/message_queue.h"
#include "macro/text_message_host.h"
#include "sitemap/document_host.h"

class CftpCommThread;
class IProfile;
class ICredentialStore;
class QSocketNotifier;

// A hidden, unattended "-get" without a window: the document, the comms thread and the replies
// between them, as the main window runs them for such a run, with every message on standard
// error and every question answered Cancel. The run ends (the event loop quits) when the
// document closes the program, as it closes the hidden transfer window.
class CHeadlessGet : public QObject,
                     public IDocumentHost,
                     public ITextMessageHost,
                     public IEngineStatusListener {
public:
    CHeadlessGet(IProfile* profile, ICredentialStore* credentials);
    ~CHeadlessGet() override;

    // Starts the comms thread; one that cannot start is told, and the run goes on offline.
    void StartComms();
    CnavloDoc& Document() { return *m_doc; }
    // Ends the event loop, once it runs.
    void Close();

    // IDocumentHost and ITextMessageHost: messages to standard error, no questions.
    int ShowMessage(unsigned stringId, unsigned style, const std::string& details) override;
    int ShowMessageText(const std::string& text, unsigned style,
                        const std::string& details) override;
    bool AskNewServer(NewServerValues&) override { return false; }
    int AskRefreshFolder(const std::string&, int, int&) override;
    bool AskText(const std::string&, std::string&) override { return false; }
    bool AskSavePath(const std::string&, const std::string&, std::string&) override {
        return false;
    }
    bool AskServerFilePath(const std::string&, const std::string&, std::string&) override {
        return false;
    }
    bool AskOpenFiles(const std::string&, std::vector<std::string>&, bool& tooMany) override;
    bool AskFolder(const std::string&, std::string&) override { return false; }
    bool AskOpenFile(unsigned, const std::string&, std::string&) override { return false; }
    bool AskFindFiles(const std::string&, FindFilesValues&) override { return false; }
    bool RunWorker(CSteppingWorker& worker) override;
    void UpdateAllViews(int, CFTP_Node*) override {}
    void PostCommand(unsigned commandId) override;
    void SetTitle(const std::string&) override {}
    void ShowInfo(const std::string&, const std::string&, int) override {}
    void BeginViewer(const std::string&, int) override {}
    void AppendToViewer(const std::string&, std::uint32_t) override {}
    void SelectTreeItem(HTREEITEM) override {}
    bool OpenWithDesktop(const std::string& path) override;
    bool StartProgram(const std::string& program,
                      const std::vector<std::string>& arguments) override;
    // The document takes this run for the hidden transfer window's: it ends after the file.
    bool IsCompactMode() const override { return true; }

    // IEngineStatusListener (comms thread or this one): only queued work for this thread.
    void StatusChanged(std::int32_t status) override;
    void ProgressChanged() override {}
    void StartTransferDisplay(const TransferDisplay&) override {}
    void EndTransferDisplay() override {}

private:
    void DrainReplies();
    // The acknowledgement watchdog runs while the engine waits for one, as in the window.
    void UpdateWatchdog();

    CMessageQueue m_replies;
    CEngineStatus m_status{this};
    std::unique_ptr<CftpCommThread> m_comms;
    std::unique_ptr<CnavloDoc> m_doc;
    QSocketNotifier* m_replyNotifier = nullptr;
    QTimer m_watchdog;
    bool m_draining = false;
};
