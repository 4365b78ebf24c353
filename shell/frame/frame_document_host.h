#pragma once

#include <functional>

#include "macro/text_message_host.h"
#include "sitemap/document_host.h"

class QWidget;
class CColumnHeader;
class CQueuePane;
class CnavloDoc;
class CnavloView;
class Cnavlov2;

// The main window as the document sees it: messages, questions and file choices as dialogs
// over the window (or, unattended, messages on standard error and every question cancelled),
// and the views and information pane the document updates.
class CFrameDocumentHost : public IDocumentHost, public ITextMessageHost {
public:
    // What the host asks of the window beyond its dialogs and panes.
    struct WindowCalls {
        std::function<void()> commandsChanged;    // refresh the command states now
        std::function<void(unsigned)> runCommand; // a command posted by the document
        std::function<void()> close;              // the posted Close
        std::function<bool()> offerSaveChanges;   // false when the user cancels
    };
    // The panes the document updates; they are made after the document, which needs this host.
    struct Panes {
        CnavloView* tree = nullptr;
        Cnavlov2* list = nullptr;
        CColumnHeader* info = nullptr;
        CQueuePane* queue = nullptr;
    };

    CFrameDocumentHost(QWidget& window, bool unattended, bool compactMode, WindowCalls calls);
    void Attach(const CnavloDoc& document, Panes panes);
    // The views go before the document they point into: from then on nothing reaches them.
    void DetachViews();
    // SetTitle gave the window a title of its own, which the window then keeps.
    bool HasRequestTitle() const { return m_requestTitle; }

    int ShowMessage(unsigned stringId, unsigned style, const std::string& details) override;
    int ShowMessageText(const std::string& text, unsigned style,
                        const std::string& details) override;
    bool AskNewServer(NewServerValues& values) override;
    int AskRefreshFolder(const std::string& path, int days, int& choice) override;
    bool AskText(const std::string& prompt, std::string& text) override;
    bool AskSecret(const std::string& prompt, std::string& text) override;
    bool AskSavePath(const std::string& folder, const std::string& name,
                     std::string& path) override;
    bool AskServerFilePath(const std::string& folder, const std::string& name,
                           std::string& path) override;
    bool AskOpenFiles(const std::string& title, std::vector<std::string>& paths,
                      bool& tooMany) override;
    bool AskFolder(const std::string& title, std::string& folder) override;
    bool AskOpenFile(unsigned filterId, const std::string& defaultExtension,
                     std::string& path) override;
    bool AskFindFiles(const std::string& heading, FindFilesValues& values) override;
    bool RunWorker(CSteppingWorker& worker) override;
    bool OfferSaveChanges() override { return m_calls.offerSaveChanges(); }
    void UpdateAllViews(int hint, CFTP_Node* object) override;
    void PostCommand(unsigned commandId) override;
    void SetTitle(const std::string& title) override;
    void ShowInfo(const std::string& heading, const std::string& text, int style) override;
    void QueueChanged() override;
    void BeginViewer(const std::string& heading, int style) override;
    void AppendToViewer(const std::string& piece, std::uint32_t fileSize) override;
    void SelectTreeItem(HTREEITEM item) override;
    bool OpenWithDesktop(const std::string& path) override;
    bool StartProgram(const std::string& program,
                      const std::vector<std::string>& arguments) override;
    bool IsCompactMode() const override { return m_compactMode; }
    bool AskAcceptCertificate(const CertificateQuestion& question) override;

private:
    QWidget& m_window;
    const bool m_unattended;
    const bool m_compactMode;
    WindowCalls m_calls;
    const CnavloDoc* m_document = nullptr;
    Panes m_panes;
    bool m_requestTitle = false;
};
