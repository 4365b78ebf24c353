#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <iosfwd>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/command_ids.h"
#include "index/found_files.h"
#include "sitemap/document_host.h"
#include "sitemap/ftp_server.h"
#include "sitemap/macro_hooks.h"
#include "sitemap/server_choices.h"
#include "sitemap/transfer_results.h"
#include "transfer/transfer_queue.h"

class CEngineStatus;
class CMessageQueue;
class CSteppingWorker;
class ICredentialStore;
class IProfile;
struct CommMessage;
struct ListedEntry;
struct TransferRecord;
struct FtpUrl;

// Completion kinds the document asks its requests to come back under.
enum CompletionKind : std::uint8_t {
    DONE_CONNECT = 2,
    DONE_REFRESH = 4,
    DONE_INDEX = 9,
    DONE_VIEW = 11,
    DONE_RETRIEVE = 12,
    DONE_MASTER_INDEX = 13,
    DONE_SEND = 15,
    DONE_SUBFOLDER_REFRESH = 16,
    DONE_DELETE_FILE = 18,
    DONE_RENAME = 20,
    DONE_NEW_FOLDER = 22,
    DONE_DELETE_FOLDER = 24,
    DONE_GET = 25,
    DONE_LAUNCH = 27,
    DONE_QUEUE_RETRIEVE = 41, // a file of the transfer queue
};

// The server document: owns the site map of one FTP server, turns the user's commands into
// requests for the comms thread, and applies the replies. One object lives for the whole run
// and is re-initialised for every new or opened server.
//
// Threads: the user-interface thread only; the comms thread's replies reach OnRequestComplete
// through the main window's queue, in order. References the site map may drop (tagged files,
// the current folder, the refresh folder, the object of a pending request) are kept valid: the
// document hears of every node that goes, and requests carry ids, never addresses.
//
// One class, its methods defined by room: navlo_doc.cpp (lifetime, references, posting, the
// connection), doc_transfers.cpp (transfer requests and their outcomes), doc_folders.cpp
// (folder requests and their outcomes), completion_table.cpp (each completion kind's handlers)
// and doc_replies.cpp (what every reply goes through).
class CnavloDoc : private INodeDeletionListener {
public:
    struct Services {
        IDocumentHost* host = nullptr;
        CEngineStatus* status = nullptr;
        CMessageQueue* comms = nullptr; // the comms thread's queue
        ICredentialStore* credentials = nullptr;
        IMacroRecorder* recorder = nullptr; // null: never recording
        IMacroPlayer* player = nullptr;     // null: never playing
        // Where each server's connection choices are kept; null: every server takes the
        // defaults and nothing is remembered.
        IProfile* profile = nullptr;
        // Whether a question about a server's certificate can be put to someone; when not
        // (unattended, or started hidden to fetch one file) a certificate nobody vouches for is
        // refused.
        bool canAsk = true;
        // Told after each save that succeeded, with the site map and the file it went to (the
        // catalogue of every site map listens); empty: nobody is told.
        std::function<void(const CFTP_Server& server, const std::string& path)> saved = {};
    };

    explicit CnavloDoc(Services services);
    ~CnavloDoc() override;
    CnavloDoc(const CnavloDoc&) = delete;
    CnavloDoc& operator=(const CnavloDoc&) = delete;

    // Life of the document.
    bool OnNewDocument();
    bool OnOpenDocument(const std::string& path);
    bool OnFileSave();
    bool OnFileSaveAs();
    // Saves to `path` (the framework's save, after a path was chosen).
    bool SaveTo(const std::string& path);
    void OnCloseDocument();
    // Before the site map is replaced: one with changes and no path is offered for saving
    // (the host's usual prompt). False when the user cancelled.
    bool OfferToSaveUnnamed();
    const std::string& GetPathName() const { return m_path; }
    bool IsModified() const { return m_modified; }
    void SetModifiedFlag(bool modified = true) { m_modified = modified; }
    bool IsCommandEnabled(unsigned command) const;

    // Retrieve Folder: every file of `folder`'s subtree, as the site map knows it, into the
    // download folder, which mirrors the subtree; the files go through the transfer queue, on
    // up to "Simultaneous transfers" sessions of their own, so browsing keeps the default one.
    // Files already there (same size, not older) are skipped. The number of files queued.
    int RetrieveFolder(CFTP_FolderBase* folder);
    // The queue of the last Retrieve Folder; null before the first.
    const CTransferQueue* TransferQueue() const { return m_queue.get(); }
    bool IsAutoRefreshChecked() const { return m_refreshAnswer == 1; }
    void OnAutoRefresh() { m_refreshAnswer = m_refreshAnswer == 1 ? 0 : 1; }

    // The connection.
    bool IsCommsIdle() const;
    // Gives the comms thread the server to talk to, with the server's connection choices
    // (Choices() for the same user, host and port).
    bool SendServerDetails(const std::string& address, const std::string& user,
                           const std::string& password, std::uint32_t port);
    // The protocol of the server last given to the comms thread.
    ServerProtocol Protocol() const { return m_sentProtocol; }
    // The connection choices of the server last given to the comms thread: those stored in the
    // profile for its user, host and port, or the defaults (passive mode unless System Options
    // say otherwise, TLS when offered, no certificate accepted).
    ServerChoices Choices() const;
    // The profile key of that server's choices ("user@host:port"), and whether anything is
    // stored under it.
    std::string ChoicesKey() const;
    bool HasStoredChoices() const;
    // Stores `choices` for that server and gives them to the comms thread for its next
    // connection. False when there is no profile to keep them in.
    bool SaveChoices(const ServerChoices& choices);
    // The server's own options from its property sheet: they replace the server's settings and
    // mark the document modified. When the address, user name, password or port changed, the
    // comms thread is given the new details so that the next connection uses them; nothing
    // reconnects now. False when there is no server.
    bool ApplyServerSettings(const ServerSettings& settings);
    void CreateSiteMap(bool select);
    bool ParseFtpUrl(const std::string& text);
    bool ProcessGetRequest(const std::string& text);
    // The request as separate arguments, each one field: "URL", "as:LOCAL", "size:BYTES", ...
    bool ProcessGetArguments(const std::vector<std::string>& arguments);
    // How the "-get" request ended, as a script's exit status.
    int GetExitStatus() const;
    // Connects to an "ftp://host[:port]/folder" address as a new connection would, without the
    // dialog, starting in the address's folder.
    bool ConnectToUrl(const std::string& url);
    RequestOutcome GetRequestOutcome() const { return m_getOutcome; }
    const ServerSettings& NewConnectionSettings() const { return m_newSettings; }
    const std::string& NewConnectionRoot() const { return m_newRoot; }

    // What the views read.
    CFTP_Server* GetServer() const { return m_server.get(); }
    CFTP_FolderBase* GetCurrentFolder() const { return m_currentFolder; }
    CFTP_FolderBase* GetRefreshFolder() const { return m_refreshFolder; }
    void ShowSiteMapIn(ITreeControl* tree);
    void ShowFolderInfo();

    // Retrieving and sending.
    // Posted is true also while recording, when the retrieve becomes a macro step instead.
    TransferPost RetrieveFile(CFTP_FileBase* file, const std::string& localPath,
                              const TransferOptions& options);
    // False when nothing was posted: no server or file, or no free local name (the user is told).
    bool RetrieveFileTo(CFTP_FileBase* file, const std::string& localPath = {});
    void RetrieveTagged();
    void RetrieveAndLaunch(CFTP_FileBase* file);
    void RetrieveAndView(CFTP_FileBase* file);
    // These say whether they posted their request (or recorded it as a macro step).
    bool UseAsIndex(CFTP_FileBase* file, bool withSubfolders);
    bool ManualGet(const std::string& remotePath = {}, const std::string& localPath = {},
                   char type = 0, std::int64_t restartOffset = 0);
    // A tracked retrieve of a file the site map knows.
    TransferPost RetrieveByPath(const std::string& remotePath, const std::string& localPath = {});
    // Succeeded gives the local path; an ended transfer is forgotten once asked about.
    TransferResult GetTransferResult(std::uint32_t trackingId, std::string& localPath);
    void SendFiles(bool sendAs);
    void SendFile(CFTP_FolderBase* folder, const std::string& localPath, bool askName);
    // Sends local files into `folder`; when the server asks for it ("Confirm File Transfers"),
    // files whose names the folder already has are replaced only after one question for all of
    // them, and left alone on Cancel.
    void SendFilesTo(CFTP_FolderBase* folder, const std::vector<std::string>& localPaths,
                     bool askName);
    TransferPost PostSend(const std::string& remotePath, const std::string& localPath,
                          const TransferOptions& options);
    void SendFolderContents();
    char TransferTypeFor(const std::string& name) const;

    // Tagged files.
    void TagFile(CFTP_FileBase* file);
    void UntagFile(CFTP_FileBase* file);
    void UntagAll() {
        m_tagged.clear();
        m_taggedSet.clear();
    }
    bool IsTagged(const CFTP_Node* file) const { return m_taggedSet.count(file) != 0; }
    const std::list<CFTP_FileBase*>& TaggedFiles() const { return m_tagged; }

    // Folders and their maintenance.
    bool SelectFolder(int sender, CFTP_FolderBase* folder, HTREEITEM item, bool quiet);
    void RefreshFolder(CFTP_FolderBase* folder, HTREEITEM item);
    // These three say whether they posted their request (or recorded it as a macro step).
    bool RefreshSubfolders(CFTP_FolderBase* folder, HTREEITEM item, int depth);
    void MakeFolder(CFTP_FolderBase* folder);
    void DeleteFolder(CFTP_FolderBase* folder);
    bool DeleteFile(CFTP_FileBase* file);
    // Whether the user wants these deleted on the server (System Options' "Ask before deleting
    // on the server"); true without a question while a macro records or plays.
    bool ConfirmDelete(const std::vector<CFTP_FileBase*>& files);
    bool ConfirmDeleteFolder(CFTP_FolderBase* folder);
    // Asks (as ConfirmDeleteFolder) and deletes the folder when it is still in the site map
    // after the question: a reply that came meanwhile may have removed it.
    void AskAndDeleteFolder(CFTP_FolderBase* folder);
    bool RenameObject(CFTP_Node* object, const std::string& newName);

    // Index files, list files and finding files (doc_index.cpp). Each runs its worker in the
    // host's progress dialog. ApplyIndex and ImportListFile say whether the work ended with OK;
    // a stopped or failed one that had already changed the site map still shows and marks it.
    bool ApplyIndex(std::istream& index, CFTP_FolderBase* folder, bool master);
    bool ApplyIndexFile(const std::string& path, CFTP_FolderBase* folder, bool master);
    void ApplyLocalIndex(bool master); // "Apply Local Index" and "Apply Local Master Index"
    bool ImportListFile(std::istream& list, CFTP_FolderBase* folder, std::string& failingLine);
    void ImportLocalListFile(); // "Apply Local List File"
    void FindFile();            // "Find File...": asks, searches, shows the first match
    void FindFiles(CFTP_FolderBase* folder, const std::string& namePattern,
                   const std::string& description, bool includeSubfolders);
    void FindNext();
    // Makes the folder of the file at site-map path `path` current and shows the file, as Find
    // Next shows a match (a catalogue's hit in the server file just opened). False when the
    // site map has no such file, or its folder cannot be shown now.
    bool ShowFileAt(const std::string& path);
    bool IsFindActive() const { return m_findActive; }
    const std::list<CFTP_FileBase*>& FoundFiles() const { return m_found.Files(); }

    // Every message the comms thread sends back, with its completion kind.
    void OnRequestComplete(std::uint8_t kind, CommMessage* message);
    // A batch of listing entries is applied until `until` at most (none: whole), leaving
    // message.listingTaken short of its end; the next call on the message carries on.
    void SetApplyDeadline(std::optional<std::chrono::steady_clock::time_point> until) {
        m_applyUntil = until;
    }

private:
    struct TrackingEntry {
        std::string localPath;
        TransferResult status = TransferResult::Pending;
    };
    struct QueuedRefresh {
        std::string path;
        int depth = 0;
    };

    void NodeDeleted(CFTP_Node* node) override;
    // Runs a worker in the host's dialog; the site map's deletions reach it while it runs.
    bool RunWorker(CSteppingWorker& worker);
    // After an import: the views show `folder` again and the document counts as changed.
    void ImportChanged(CFTP_FolderBase* folder);
    // A local text file chosen in the open-file dialog (index and list files); false on Cancel.
    bool AskLocalTextFile(std::string& path);
    // Ids standing for site-map objects in requests; 0 for none. An id whose object went
    // resolves to null.
    std::uint32_t RefOf(CFTP_Node* node);
    CFTP_Node* NodeOfRef(std::uint32_t ref) const;

    // The new connection's settings for an address, with the settings' defaults.
    void UseFtpUrl(const FtpUrl& url);
    // The protocol an address typed as `typed` names, kept for the next SendServerDetails.
    void NameProtocol(const FtpUrl& url, const std::string& typed);
    // A "-get" request's login when its command line gave no password: the credential store's
    // password for the named user and host, else the user's .netrc entry for the host (with its
    // login when no user was named), else `user` and `password` stay the defaults.
    void FindGetLogin(const std::string& host, const std::optional<std::string>& named,
                      std::string& user, std::string& password);
    // Starts the transfer display for `displaySize` bytes and posts a transfer request: the
    // record, the remote path and, unless empty, the local path. False when it was not posted.
    bool PostTransfer(std::int64_t displaySize, std::uint8_t completion,
                      const TransferRecord& record, const std::string& remote,
                      const std::string& local);
    void ResetForNewServer();
    void ReplaceServer(std::unique_ptr<CFTP_Server> server);
    CommMessage* NewRequest(std::uint8_t kind, std::uint8_t completion);
    bool Post(CommMessage* request);
    bool Recording() const { return m_services.recorder && m_services.recorder->IsRecording(); }
    bool Playing() const { return m_services.player && m_services.player->IsPlaying(); }
    void Record(const std::string& stepClass,
                std::vector<std::pair<std::string, std::string>> properties);
    std::string FilePath(const CFTP_FileBase* file) const;
    // Where a node itself lies on the server (a link's own path, not its target's).
    std::string OwnPath(CFTP_Node* node) const;
    // A free local path in the download folder for `file`, or `path` made free; empty, with
    // the reason shown, when the file system gave none.
    std::string DownloadPathFor(const CFTP_FileBase* file);
    std::string FreeTargetFor(const CFTP_FileBase* file, const std::string& path);
    // A transfer's reply that ends it gives back the target its retrieve held.
    void ReleaseTarget(const CommMessage& message);
    // The restart offset of a retrieve into `localPath`: the part an earlier attempt left, when
    // the user wants to go on from it, else 0.
    std::int64_t OfferToResume(const std::string& localPath, char type);
    // Whether a file's size in the site map is one a retrieve can be held to.
    static bool SizeIsKnown(const CFTP_FileBase* file);
    void StartTransferDisplay(std::int64_t total);
    void StopTransferDisplay();                    // after a failure: reset, then end the hold
    void EndTransferHold();                        // after a success, first: the pane may move on
    void RecordTransfer(const CommMessage& reply); // then: its statistics, the display reset
    void OpenLocalFile(const std::string& path);
    // A new empty file in the system's temporary folder (prefix "ftp") to retrieve into; the
    // document removes it again when that retrieve fails. Empty when none could be made.
    std::string NewTemporaryTarget();
    void SetRefreshTarget(CFTP_FolderBase* folder, HTREEITEM item);
    // Lists the refresh target of `folder` (completion DONE_REFRESH, or DONE_SUBFOLDER_REFRESH
    // with `depth` levels below it), or records the step while a macro is being recorded.
    bool StartRefresh(CFTP_FolderBase* folder, HTREEITEM item, int depth, std::uint8_t completion);
    void ExpandRefreshItem();
    void ContinueSubfolderRefresh(bool queueChildren);

    // Reply handling. What each completion kind does on success and on failure is found
    // through one table (completion_table.cpp); OnRequestComplete and OnRequestFailed
    // (doc_replies.cpp) keep what every kind shares.
    struct RequestError {
        std::int32_t id = 0;
        std::string text;  // the message; while a macro plays, followed by the server's reply
        std::string reply; // the server's reply
    };
    // What a kind's first answer to its failure did.
    enum class FailureAnswer : std::uint8_t {
        Report,    // nothing yet: the error is shown, or the playing macro's step fails
        Handled,   // already told or asked: no report, but the request is cleaned up
        Reposted,  // the request went again: nothing more to do
        Cancelled, // the user cancelled: everything stays as it is
    };
    struct CompletionHandlers {
        // -1: the request goes on (nothing to report yet), 0: done, else a failure's message id.
        int (CnavloDoc::*succeeded)(std::uint8_t kind, CommMessage& message) = nullptr;
        // Asked first when the request failed; none: Report.
        FailureAnswer (CnavloDoc::*answer)(std::uint8_t kind, CommMessage& message,
                                           const RequestError& error) = nullptr;
        // Undoes what the failed request had begun.
        void (CnavloDoc::*cleanUp)(std::uint8_t kind, CommMessage& message,
                                   const RequestError& error) = nullptr;
    };
    // The handlers of a completion kind; null for a kind with nothing of its own to do.
    static const CompletionHandlers* HandlersFor(std::uint8_t kind);
    void OnRequestFailed(std::uint8_t kind, CommMessage& message, std::int32_t id);

    // The connection's replies (navlo_doc.cpp).
    int ConnectFinished(std::uint8_t kind, CommMessage& message);
    // The comms thread asks whether a certificate may be taken: the user answers, and an
    // accepted one is kept with the server's choices.
    int AnswerCertificateQuestion(std::uint8_t kind, CommMessage& message);
    int AnswerHostKeyQuestion(std::uint8_t kind, CommMessage& message);
    int AnswerPassphraseQuestion(std::uint8_t kind, CommMessage& message);
    FailureAnswer AskConnectAgain(std::uint8_t kind, CommMessage& message,
                                  const RequestError& error);
    void ConnectFailed(std::uint8_t kind, CommMessage& message, const RequestError& error);

    // Transfer replies (doc_transfers.cpp).
    int RetrieveFinished(std::uint8_t kind, CommMessage& message);
    int SendFinished(std::uint8_t kind, CommMessage& message);
    int ViewFinished(std::uint8_t kind, CommMessage& message);
    int ViewChunk(std::uint8_t kind, CommMessage& message);
    int IndexRetrieved(std::uint8_t kind, CommMessage& message);
    int GetFinished(std::uint8_t kind, CommMessage& message);
    FailureAnswer OfferRestart(std::uint8_t kind, CommMessage& message, const RequestError& error);
    void TransferFailed(std::uint8_t kind, CommMessage& message, const RequestError& error);
    // Posts a transfer and, when asked to, tracks it under a new id in the record.
    TransferPost PostTracked(const TransferOptions& options, std::int64_t displaySize,
                             TransferRecord record, const std::string& remote,
                             const std::string& local);
    void SetTransferResult(std::uint32_t trackingId, TransferResult result);
    // The document's own fields of a transfer reply's record; 0 when it has none.
    static std::uint32_t TrackingOf(const CommMessage& message);
    static std::uint32_t FileRefOf(const CommMessage& message);
    void Repost(CommMessage& message);

    // Folder replies (doc_folders.cpp).
    int ApplyListingEntry(std::uint8_t kind, CommMessage& message);
    void ApplyListedEntry(const ListedEntry& listed);
    int RefreshFinished(std::uint8_t kind, CommMessage& message);
    int FileDeleted(std::uint8_t kind, CommMessage& message);
    int Renamed(std::uint8_t kind, CommMessage& message);
    int FolderDeleted(std::uint8_t kind, CommMessage& message);
    // Whether a refresh that failed so was of a folder link that names a file.
    bool RefreshFoundAFile(const RequestError& error) const;
    // The refresh folder, a folder link, becomes the file link it is.
    void MakeRefreshedLinkAFile();
    FailureAnswer AnswerRefreshFailure(std::uint8_t kind, CommMessage& message,
                                       const RequestError& error);
    FailureAnswer AnswerSubfolderFailure(std::uint8_t kind, CommMessage& message,
                                         const RequestError& error);
    void RefreshFailed(std::uint8_t kind, CommMessage& message, const RequestError& error);
    void RenameFailed(std::uint8_t kind, CommMessage& message, const RequestError& error);
    void NewFolderFailed(std::uint8_t kind, CommMessage& message, const RequestError& error);

    Services m_services;
    const CTime m_startTime;
    std::unique_ptr<CFTP_Server> m_server;
    CFTP_FolderBase* m_currentFolder = nullptr;
    CFTP_FolderBase* m_refreshFolder = nullptr;
    HTREEITEM m_refreshItem = 0;
    std::optional<std::chrono::steady_clock::time_point> m_applyUntil;
    int m_refreshAnswer = 0;
    int m_remainingDepth = 0;
    ServerSettings m_newSettings;
    std::string m_newRoot;
    // The server details last sent to the comms thread, to send again with new choices.
    struct SentDetails {
        std::string address, user, password;
        std::uint32_t port = 21;
    } m_sentDetails;
    // The protocol an address named ("sftp://..."), kept as the server's choice when its
    // details are next sent; none: the stored choice stands.
    std::optional<ServerProtocol> m_namedProtocol;
    ServerProtocol m_sentProtocol = ServerProtocol::Ftp;
    std::map<std::uint32_t, TrackingEntry> m_tracking;
    std::uint32_t m_trackingCounter = 0;
    std::list<CFTP_FileBase*> m_tagged;
    std::unordered_set<const CFTP_Node*> m_taggedSet; // the same files, for quick look-ups
    std::deque<QueuedRefresh> m_refreshQueue;
    class CQueueStarter;
    // The queue's files: each on its session, and their ends.
    void StartQueued(std::uint32_t slot, const QueueItem& item);
    int QueueRetrieved(std::uint8_t kind, CommMessage& message);
    FailureAnswer QueueRetrieveFailed(std::uint8_t kind, CommMessage& message,
                                      const RequestError& error);
    void QueueItemEnded(CommMessage& message, const std::string& error);
    // The run's totals in the information pane, once no file waits or runs.
    void ShowQueueSummary();
    std::unique_ptr<ITransferStarter> m_queueStarter; // the queue's way to StartQueued
    std::unique_ptr<CTransferQueue> m_queue;
    std::unordered_set<std::uint32_t> m_queueSessions; // those told the server's details
    // Local paths of retrieves still pending: no free name chosen meanwhile may be one of them.
    std::unordered_set<std::string> m_pendingTargets;
    // Retrieve targets the document made itself (NewTemporaryTarget), not the user's files.
    std::unordered_set<std::string> m_temporaryTargets;
    // Found files still to show, in order; they drop out when the site map deletes them.
    CFoundFiles m_found;
    bool m_findActive = false;
    // Workers running now, innermost last.
    std::vector<CSteppingWorker*> m_workers;
    bool m_viewerOpen = false;
    RequestOutcome m_getOutcome = RequestOutcome::Running;
    // The "-get" request's address as given, and the error its failure brought.
    std::string m_getAddress;
    struct {
        std::int32_t errorClass = 0;
        std::int32_t id = 0;
    } m_getError;
    bool m_skipDialog = true;
    bool m_modified = false;
    std::string m_path;
    ITreeControl* m_tree = nullptr;
    // Ids of site-map objects named in requests, both ways.
    std::unordered_map<std::uint32_t, CFTP_Node*> m_refs;
    std::unordered_map<const CFTP_Node*, std::uint32_t> m_refOf;
    std::uint32_t m_nextRef = 0;
    // While a reply is handled: the step token of its request (NewRequest).
    std::optional<std::uint32_t> m_replyToken;
};
