// The server document's lifetime: new connection, open, save and close, the connection and its
// replies, the first site map, "-get" requests, the references it keeps into the site map and
// the posting of requests.

#include "document/navlo_doc.h"

#include <filesystem>
#include <sstream>

#include "common/data_mode.h"
#include "common/ftp_url.h"
#include "common/local_names.h"
#include "common/netrc.h"
#include "common/settings.h"
#include "common/stepping_worker.h"
#include "common/string_table.h"
#include "engine/comm_message.h"
#include "engine/engine_status.h"
#include "engine/transfer_record.h"
#include "platform/credential_store.h"
#include "sitemap/ftp_directory_link.h"
#include "sitemap/server_document_file.h"
#include "sitemap/server_file.h"
#include "sitemap/transfer_type.h"

namespace {

// OnNewDocument's message for a longer address spells out "256" as text, so the two must change
// together. The test is "greater than": 256 bytes pass, 257 are refused.
constexpr std::size_t kMaxAddress = 256;
constexpr char kTempLink[] = "Temp Link";
constexpr char kServerFileExtension[] = ".svr";

// Any type other than 1 or 2 falls back to the anonymous name, so an unexpected number in the
// settings still gives a user name.
std::string DefaultUserName(const NavloSettings& settings) {
    switch (settings.userNameType) {
    case 1:
        return std::string(LoadString(IDS_GUEST));
    case 2:
        return settings.otherName;
    default:
        return std::string(LoadString(IDS_ANONYMOUS));
    }
}

std::string DefaultPassword(const NavloSettings& settings) {
    return settings.passwordType == 1 ? settings.otherPassword : settings.emailAddress;
}

} // namespace

// The listener belongs to the node class, not to one node, and the destructor clears it without
// looking at who set it. Two documents must therefore not overlap in time.
CnavloDoc::CnavloDoc(Services services) : m_services(services), m_startTime(CurrentTime()) {
    CFTP_Node::SetDeletionListener(this);
}

CnavloDoc::~CnavloDoc() {
    // The site map must go here, while this object still listens and its members exist. Left to
    // member destruction it would go after m_refs, m_tagged and m_workers, which are declared
    // later and so destroyed earlier, and NodeDeleted would touch dead containers.
    m_server.reset();
    CFTP_Node::SetDeletionListener(nullptr);
}

// Strikes a dying node out of each place the document keeps a bare pointer to it. A new member
// that holds a node pointer across calls needs its own step here, or it will dangle after the next
// deletion.
void CnavloDoc::NodeDeleted(CFTP_Node* node) {
    // The node is in its last destructor: compared as a node only, never cast down.
    for (CSteppingWorker* worker : m_workers)
        worker->NodeDeleted(node);
    m_found.Remove(node);
    // The set answers quickly whether the node is tagged, so the list is searched just for tagged
    // ones. Both must lose the node together, since IsTagged reads the set and TaggedFiles the
    // list.
    if (m_taggedSet.erase(node) != 0)
        m_tagged.remove_if([node](const CFTP_FileBase* file) {
            return static_cast<const CFTP_Node*>(file) == node;
        });
    if (m_currentFolder == node)
        m_currentFolder = node->GetParent(); // the nearest folder that survives it
    if (m_refreshFolder == node) {
        m_refreshFolder = nullptr;
        m_refreshItem = 0;
    }
    // The id is erased both ways and m_nextRef is not turned back. A late reply that still names,
    // say, id 7 then finds nothing, even when a new node has been given the same address in
    // memory.
    if (auto it = m_refOf.find(node); it != m_refOf.end()) {
        m_refs.erase(it->second);
        m_refOf.erase(it);
    }
}

// Gives a node the same id each time it is asked for while the node lives. Ids count from 1,
// because 0 stands for no node: the first node gets 1, the second 2, and the first asked again
// still 1.
std::uint32_t CnavloDoc::RefOf(CFTP_Node* node) {
    if (node == nullptr)
        return 0;
    if (auto it = m_refOf.find(node); it != m_refOf.end())
        return it->second;
    const std::uint32_t ref = ++m_nextRef;
    m_refs.emplace(ref, node);
    m_refOf.emplace(node, ref);
    return ref;
}

CFTP_Node* CnavloDoc::NodeOfRef(std::uint32_t ref) const {
    auto it = m_refs.find(ref);
    return it == m_refs.end() ? nullptr : it->second;
}

// With no status object there is nothing to be busy, so the answer is idle and the commands that
// depend on it stay enabled.
bool CnavloDoc::IsCommsIdle() const {
    return m_services.status == nullptr || m_services.status->IsCommsIdle();
}

bool CnavloDoc::IsCommandEnabled(unsigned command) const {
    const bool idle = IsCommsIdle();
    switch (command) {
    case Cmd::kNewConnection:
    case Cmd::kOpen:
    case Cmd::kFindAll: // its hits open server files
        return idle;
    case Cmd::kSave:
    case Cmd::kSaveAs:
        return m_server && idle;
    case Cmd::kManualGet:
    case Cmd::kIndexFile:
    case Cmd::kMasterIndexFile:
    case Cmd::kListFile:
    case Cmd::kFind:
    case Cmd::kSend:
    case Cmd::kSendAs:
    case Cmd::kSendFolder:
        return m_server && m_currentFolder && idle;
    case Cmd::kRetrieveTagged:
        return idle && !m_tagged.empty();
    // Find Next depends on m_findActive alone, not on an idle connection.
    case Cmd::kFindNext:
        return m_findActive;
    case Cmd::kSystemOptions:
    case Cmd::kAutoRefresh:
        return true;
    default:
        // The conditional binds more loosely than &&: a command inside the recent-file range
        // follows idle, and any other unlisted command is disabled. A new command therefore needs
        // its own case above.
        return command >= Cmd::kRecentFileFirst && command <= Cmd::kRecentFileLast ? idle : false;
    }
}

// The caller fills in the items and then hands the message to Post, which settles who owns it.
CommMessage* CnavloDoc::NewRequest(std::uint8_t kind, std::uint8_t completion) {
    CommMessage* request = CommMessage::Create();
    request->Init(m_services.comms, 0, kind, completion, nullptr);
    // A request posted while a reply is handled follows on from that reply's request (a
    // restart, the next folder of a walk) and belongs to the same step; any other belongs to
    // the step playing now.
    if (m_replyToken)
        request->stepToken = *m_replyToken;
    else if (Playing())
        request->stepToken = m_services.player->StepToken();
    return request;
}

// Callers must not touch the request after this call, whatever it returns: on success it has gone
// to the comms thread, and on failure it may have been freed.
bool CnavloDoc::Post(CommMessage* request) {
    const bool built = request->ok;
    if (request->Post())
        return true;
    if (built) // a request the comms thread no longer takes stays with us
        CommMessage::Free(request);
    return false;
}

// The recorder is used without a null test, so callers check Recording() first.
void CnavloDoc::Record(const std::string& stepClass,
                       std::vector<std::pair<std::string, std::string>> properties) {
    m_services.recorder->Record(RecordedStep{stepClass, std::move(properties)});
}

bool CnavloDoc::SendServerDetails(const std::string& address, const std::string& user,
                                  const std::string& password, std::uint32_t port) {
    // Set before anything else, because Choices() and ChoicesKey() build the profile key from
    // these fields. A port of 0 becomes 21 here, so the key and the message agree on the port.
    m_sentDetails = {address, user, password, port ? port : 21};
    if (m_namedProtocol && m_services.profile) {
        ServerChoices stored = Choices();
        if (stored.protocol != *m_namedProtocol) {
            stored.protocol = *m_namedProtocol;
            SaveServerChoices(*m_services.profile, ChoicesKey(), stored);
        }
    }
    // Read again, after the named protocol may have been stored. Without a profile this gives
    // plain defaults, so the named protocol has to be laid over them below.
    ServerChoices choices = Choices();
    if (m_namedProtocol)
        choices.protocol = *m_namedProtocol;
    m_sentProtocol = choices.protocol;
    // Kept in the profile now, the named protocol is the server's choice from here on, which
    // the Connection page may change; without a profile it stays named.
    if (m_services.profile)
        m_namedProtocol.reset();
    CommMessage* request = NewRequest(MsgSetServer, 0);
    request->AddText(ItemArg1, address);
    request->AddText(ItemArg2, user);
    request->AddText(ItemArg3, password);
    // Taken from m_sentDetails and not from the argument, which may still be 0.
    request->AddU32(ItemPort, m_sentDetails.port);
    request->AddU32(ItemDataMode, static_cast<std::uint32_t>(choices.dataMode));
    request->AddU32(ItemTlsMode, static_cast<std::uint32_t>(choices.tls));
    request->AddU32(ItemProtocol, static_cast<std::uint32_t>(choices.protocol));
    if (!choices.acceptedCertificate.empty())
        request->AddText(ItemAcceptedCertificate, choices.acceptedCertificate);
    request->AddU32(ItemCanAsk, m_services.canAsk ? 1 : 0);
    // A negative timeout in the settings is sent as 0, since a cast to unsigned would turn -1 into
    // 4294967295.
    request->AddU32(ItemTimeout,
                    static_cast<std::uint32_t>(std::max(Settings().timeoutSeconds, 0)));
    return Post(request);
}

std::string CnavloDoc::ChoicesKey() const {
    return ServerChoicesKey(m_sentDetails.user, m_sentDetails.address, m_sentDetails.port);
}

bool CnavloDoc::HasStoredChoices() const {
    return m_services.profile && HasServerChoices(*m_services.profile, ChoicesKey());
}

// The passive mode setting decides just the default data mode; LoadServerChoices receives it
// together with the key of the server last sent, which need not be the server of the site map.
ServerChoices CnavloDoc::Choices() const {
    ServerChoices defaults;
    defaults.dataMode = Settings().passiveMode ? DataMode::Passive : DataMode::Active;
    if (!m_services.profile)
        return defaults;
    return LoadServerChoices(*m_services.profile, ChoicesKey(), defaults);
}

bool CnavloDoc::SaveChoices(const ServerChoices& choices) {
    if (!m_services.profile)
        return false;
    SaveServerChoices(*m_services.profile, ChoicesKey(), choices);
    // A copy is passed on, because SendServerDetails takes references and assigns m_sentDetails
    // while its parameters are still in use. Its result is not looked at: true from here means
    // that the choices were stored, not that the comms thread took them.
    const SentDetails details = m_sentDetails;
    SendServerDetails(details.address, details.user, details.password, details.port);
    return true;
}

int CnavloDoc::AnswerHostKeyQuestion(std::uint8_t /*kind*/, CommMessage& message) {
    // The engine adds an accepted key to the program's known-hosts file itself.
    const bool accepted =
        m_services.canAsk &&
        m_services.host->ShowMessageText(message.GetText(ItemArg2),
                                         MSG_OK_CANCEL | MSG_ICON_QUESTION, {}) == MSG_RESULT_OK;
    CommMessage* answer = CommMessage::Create();
    // The answer carries the question's own spare value, and host keys, passphrases and
    // certificates are all answered with the same message kind.
    answer->Init(m_services.comms, message.spare, MsgCertificateAnswer, 0, nullptr);
    answer->AddU32(ItemArg1, accepted ? 1 : 0);
    if (!answer->Post() && answer->ok)
        CommMessage::Free(answer);
    return -1; // the request it belongs to goes on
}

int CnavloDoc::AnswerPassphraseQuestion(std::uint8_t /*kind*/, CommMessage& message) {
    // A passphrase kept in the credential store unlocks the key without a question; one typed
    // is kept there for the next login.
    const std::string key = KeyPassphraseCredentialKey(message.GetText(ItemArg1));
    std::string passphrase;
    // An empty stored passphrase does not count as an answer, so the user is still asked.
    bool answered = m_services.credentials && m_services.credentials->Read(key, passphrase).ok() &&
                    !passphrase.empty();
    // An empty passphrase confirmed in the dialog is an answer and is sent, but it is not stored.
    // A cancelled dialog leaves answered false, and then no passphrase text goes into the message.
    if (!answered && m_services.canAsk &&
        m_services.host->AskSecret(message.GetText(ItemArg2), passphrase)) {
        answered = true;
        if (m_services.credentials && !passphrase.empty())
            m_services.credentials->Write(key, passphrase);
    }
    CommMessage* answer = CommMessage::Create();
    answer->Init(m_services.comms, message.spare, MsgCertificateAnswer, 0, nullptr);
    answer->AddU32(ItemArg1, answered ? 1 : 0);
    if (answered)
        answer->AddText(ItemArg2, passphrase);
    if (!answer->Post() && answer->ok)
        CommMessage::Free(answer);
    return -1; // the request it belongs to goes on
}

int CnavloDoc::AnswerCertificateQuestion(std::uint8_t /*kind*/, CommMessage& message) {
    const CertificateQuestion question{m_sentDetails.address, message.GetText(ItemArg1),
                                       message.GetText(ItemArg2), message.GetText(ItemArg3),
                                       message.GetText(ItemCertificateReason)};
    const bool accepted = m_services.canAsk && m_services.host->AskAcceptCertificate(question);
    CommMessage* answer = CommMessage::Create();
    answer->Init(m_services.comms, message.spare, MsgCertificateAnswer, 0, nullptr);
    answer->AddU32(ItemArg1, accepted ? 1 : 0);
    if (!answer->Post() && answer->ok)
        CommMessage::Free(answer);
    // The answer is posted before the choices are saved, because SaveChoices also posts the server
    // details again and the pending question should be answered first. Without a fingerprint there
    // is nothing to recognise the certificate by later, so nothing is kept.
    if (accepted && !question.fingerprint.empty()) {
        ServerChoices choices = Choices();
        choices.acceptedCertificate = question.fingerprint;
        SaveChoices(choices);
    }
    return -1; // the request it belongs to goes on
}

bool CnavloDoc::ApplyServerSettings(const ServerSettings& settings) {
    if (!m_server)
        return false;
    // A copy, since the next statement overwrites the object that Settings() refers to and the old
    // values are needed for the comparison.
    const ServerSettings before = m_server->Settings();
    m_server->Settings() = settings;
    SetModifiedFlag();
    // Changing just the refresh days, for example, marks the document modified but sends nothing;
    // changing the port from 21 to 2121 sends the details again.
    if (settings.address != before.address || settings.userName != before.userName ||
        settings.password != before.password || settings.port != before.port)
        SendServerDetails(settings.address, settings.userName, settings.password, settings.port);
    return true;
}

// Clears what points into the old site map or belongs to its server. It must run while that map
// still exists. The ids in m_refs are not cleared here: NodeDeleted removes them as the nodes go.
void CnavloDoc::ResetForNewServer() {
    m_currentFolder = nullptr;
    m_refreshFolder = nullptr;
    m_refreshItem = 0;
    m_refreshAnswer = 0;
    UntagAll();
    m_refreshQueue.clear();
    // Another server: the queue's sessions are told its details afresh.
    m_queue.reset();
    m_queueSessions.clear();
    m_found.Clear();
}

void CnavloDoc::ReplaceServer(std::unique_ptr<CFTP_Server> server) {
    // Goes first, so that NodeDeleted finds no current folder when the old map is destroyed.
    // Otherwise it would move m_currentFolder from parent to parent up a tree that is itself going
    // away.
    ResetForNewServer();
    if (m_server)
        m_server->DetachTree();
    // Destroys the old map, after its tree was detached. unique_ptr takes the new pointer before
    // it deletes the old object, so m_server already names the new server while the old nodes
    // report their deletion.
    m_server = std::move(server);
    if (m_server && m_tree)
        m_server->AttachTree(m_tree);
}

// True does not mean that a connection was made: it is also returned for the skipped start-up
// dialog and for a cancelled one. The connection itself ends later, in ConnectFinished or the
// failure handlers.
bool CnavloDoc::OnNewDocument() {
    if (m_skipDialog) {
        m_skipDialog = false; // the empty document made at start-up asks nothing
        return true;
    }
    const NavloSettings& settings = Settings();
    const std::uint32_t settingsPort =
        settings.useDefaultPort ? 21 : static_cast<std::uint32_t>(settings.usePort);
    NewServerValues values;
    if (!m_newSettings.address.empty()) {
        // A connection attempt that did not succeed: offer what was typed, its port too.
        values = {m_newSettings.address, m_newSettings.userName, m_newSettings.password, m_newRoot};
        // The port goes back into the address text, where the parser will find it again: host
        // "example" with port 2121 is offered as "example:2121". A port equal to the one in the
        // settings is left out.
        if (m_newSettings.port != settingsPort)
            values.address += ":" + std::to_string(m_newSettings.port);
    } else {
        values = {std::string(), DefaultUserName(settings), DefaultPassword(settings), "/"};
    }
    std::optional<FtpUrl> address;
    for (;;) {
        // Cancel leaves the present server and its site map untouched, as nothing is replaced
        // until the loop has a valid address.
        if (!m_services.host->AskNewServer(values))
            return true;
        if (values.address.size() > kMaxAddress) {
            m_services.host->ShowMessageText(FormatString(IDS_MAX_CHARACTERS, {"256"}), MSG_OK, {});
            continue;
        }
        // An empty address brings the dialog back without a message.
        if (values.address.empty())
            continue;
        address = ParseServerAddress(values.address);
        if (address)
            break;
        m_services.host->ShowMessage(IDS_BAD_SERVER_ADDRESS, MSG_OK | MSG_ICON_EXCLAMATION, {});
    }
    ReplaceServer(nullptr);
    m_path.clear();
    m_modified = false;
    m_newSettings = ServerSettings{};
    m_newSettings.address = address->host;
    const bool sftp = address->scheme == UrlScheme::Sftp;
    // A user name in an sftp address wins over the dialog's field; for other addresses the field
    // is used.
    m_newSettings.userName = sftp && !address->user.empty() ? address->user : values.userName;
    m_newSettings.password = values.password;
    // A folder in the address is where to start; otherwise the Root Directory field says.
    m_newRoot = address->path != "/" ? address->path : values.rootDirectory;
    // A port in the address comes first, then the scheme's port for sftp, then the settings.
    // "example:2121" gives 2121, and a bare "example" gives 21 when the default port is in use.
    m_newSettings.port = address->port != 0 ? address->port
                         : sftp             ? PortOf(*address)
                                            : settingsPort;
    // Must come before SendServerDetails, which reads the protocol named here.
    NameProtocol(*address, values.address);
    m_newSettings.downloadDirectory = settings.downloadDirectory;
    m_newSettings.refreshDays = static_cast<std::uint32_t>(settings.refreshDays);
    m_newSettings.transferType = static_cast<std::uint32_t>(settings.transferType);
    m_newSettings.confirmTransfers = settings.confirmTransfers ? 1 : 0;
    if (!SendServerDetails(m_newSettings.address, m_newSettings.userName, values.password,
                           m_newSettings.port))
        return false;
    if (Recording()) {
        // Recording builds the map without connecting and saves it at once under a name the
        // user gives; the step names that file.
        CreateSiteMap(false);
        std::string path;
        const std::string folder = settings.serverDirectory;
        // SaveTo runs after a path was chosen. If the user cancels or the save fails, the new site
        // map is dropped again and no step is recorded.
        if (m_services.host->AskServerFilePath(
                folder, m_server->Settings().address + kServerFileExtension, path) &&
            SaveTo(path)) {
            Record("CMS_StartServer", {{"Server", path}});
        } else {
            ReplaceServer(nullptr);
            m_services.host->UpdateAllViews(HINT_NEW_SITE_MAP, nullptr);
        }
        return true;
    }
    // No site map exists yet. m_newSettings and m_newRoot wait for the reply: ConnectFinished
    // builds the map from them, and after a failure the dialog offers them again.
    return Post(NewRequest(MsgConnect, DONE_CONNECT));
}

void CnavloDoc::CreateSiteMap(bool select) {
    m_refreshFolder = nullptr;
    m_refreshItem = 0;
    auto server = std::make_unique<CFTP_Server>();
    server->Settings() = m_newSettings;
    // Cleared once the settings are copied: an empty address tells the next OnNewDocument that no
    // failed attempt is waiting to be offered again.
    m_newSettings.address.clear();
    ReplaceServer(std::move(server));
    m_modified = false;

    // The root directory names the folder to start in; the folders on the way are made, never
    // refreshed yet.
    CFTP_FolderBase* start = m_server.get();
    std::string root = m_newRoot;
    // The path is made relative to the server: "/pub/docs" becomes "pub/docs", and "/" becomes
    // empty, which starts at the server itself. The second test below catches "//", of which one
    // slash is left.
    if (!root.empty() && root.front() == '/')
        root.erase(0, 1);
    if (!root.empty() && root != "/") {
        // A temporary link to the root directory does the work: CreateTargetPath makes the folders
        // on the way and returns the last one. If it returns null, the start stays at the server.
        // The link is removed again in both cases.
        if (auto* link =
                static_cast<CFTP_DirectoryLink*>(m_server->AddFolderLink(kTempLink, root))) {
            if (CFTP_FolderBase* made = link->CreateTargetPath())
                start = made;
            m_server->RemoveFolder(kTempLink);
        }
    }
    // ReplaceServer cleared the current folder, so it is set after that call, and before the views
    // are told to read it.
    m_currentFolder = start;
    m_services.host->UpdateAllViews(HINT_NEW_SITE_MAP, nullptr);
    if (select) {
        SelectFolder(0, start, start->GetTreeItem(), false);
        if (start->GetTreeItem())
            m_services.host->SelectTreeItem(start->GetTreeItem());
    }
}

int CnavloDoc::ConnectFinished(std::uint8_t /*kind*/, CommMessage& /*message*/) {
    CreateSiteMap(true);
    return 0;
}

CnavloDoc::FailureAnswer CnavloDoc::AskConnectAgain(std::uint8_t /*kind*/, CommMessage& /*message*/,
                                                    const RequestError& error) {
    // A playing macro has nobody to press Retry, so the failure is reported and no question is
    // put.
    if (Playing())
        return FailureAnswer::Report;
    if (m_services.host->ShowMessageText(error.text, MSG_RETRY_CANCEL | MSG_ICON_STOP,
                                         error.reply) != MSG_RESULT_OK)
        return FailureAnswer::Cancelled; // the document stays empty
    // Handled suppresses the report but still lets the clean-up run, and ConnectFailed there opens
    // the dialog again. Cancelled would leave that out.
    return FailureAnswer::Handled;
}

void CnavloDoc::ConnectFailed(std::uint8_t /*kind*/, CommMessage& /*message*/,
                              const RequestError& /*error*/) {
    // Posted and not called directly, so that the handling of this reply ends before the dialog
    // opens.
    m_services.host->PostCommand(Cmd::kNewConnection);
}

bool CnavloDoc::OnOpenDocument(const std::string& path) {
    // Loaded before anything is replaced, so a file that cannot be read leaves the present
    // document as it was.
    std::unique_ptr<CFTP_Server> server =
        LoadServerDocument(path, m_services.credentials, *m_services.host);
    if (!server)
        return false;
    std::error_code error;
    // A server file may name a download folder that does not exist on this machine; the one in the
    // settings then takes its place. The error_code form keeps a file system error from throwing.
    if (!std::filesystem::is_directory(server->Settings().downloadDirectory, error))
        server->Settings().downloadDirectory = Settings().downloadDirectory;
    const ServerSettings& s = server->Settings();
    m_namedProtocol.reset(); // the server's stored choice says
    // This does not connect; it prepares the next connection. The result is not looked at, so the
    // site map opens even when the details could not be sent.
    SendServerDetails(s.address, s.userName, s.password, s.port);
    if (Recording())
        Record("CMS_StartServer", {{"Server", path}});
    ReplaceServer(std::move(server));
    m_currentFolder = m_server.get();
    m_path = path;
    m_modified = false;
    m_services.host->UpdateAllViews(HINT_NEW_SITE_MAP, nullptr);
    return true;
}

bool CnavloDoc::SaveTo(const std::string& path) {
    if (!m_server)
        return false;
    // The path and the modified flag change after a successful write, so a failed save leaves the
    // document modified and under its old name.
    if (!SaveServerDocument(*m_server, path, m_services.credentials, *m_services.host))
        return false;
    m_path = path;
    m_modified = false;
    if (m_services.saved)
        m_services.saved(*m_server, path);
    return true;
}

// True means that the caller may go on. A changed document that already has a path is not asked
// about here.
bool CnavloDoc::OfferToSaveUnnamed() {
    if (!m_server || !m_modified || !m_path.empty())
        return true;
    return m_services.host->OfferSaveChanges();
}

bool CnavloDoc::OnFileSave() {
    if (!IsCommsIdle()) {
        m_services.host->ShowMessage(IDS_TRANSACTION_IN_PROGRESS, MSG_OK | MSG_ICON_EXCLAMATION,
                                     {});
        return false;
    }
    return m_path.empty() ? OnFileSaveAs() : SaveTo(m_path);
}

bool CnavloDoc::OnFileSaveAs() {
    if (!IsCommsIdle()) {
        m_services.host->ShowMessage(IDS_TRANSACTION_IN_PROGRESS, MSG_OK | MSG_ICON_EXCLAMATION,
                                     {});
        return false;
    }
    if (!m_server)
        return false;
    std::string folder = Settings().serverDirectory;
    std::string name = m_server->Settings().address + kServerFileExtension;
    // A document saved before proposes its own folder and name; a new one proposes the server
    // directory and, for address "example", the name "example.svr".
    if (!m_path.empty()) {
        const std::filesystem::path current(m_path);
        folder = current.parent_path().string();
        name = current.filename().string();
    }
    std::string path;
    if (!m_services.host->AskServerFilePath(folder, name, path) || !SaveTo(path))
        return false;
    if (Recording() && m_services.recorder->LastServerText() != path)
        m_services.recorder->SetLastServer(path);
    return true;
}

// Asks nothing and drops unsaved changes; OfferToSaveUnnamed is a separate call, to be made before
// this one.
void CnavloDoc::OnCloseDocument() {
    ReplaceServer(nullptr);
    m_path.clear();
    m_modified = false;
    m_services.host->UpdateAllViews(HINT_NEW_SITE_MAP, nullptr);
}

void CnavloDoc::NameProtocol(const FtpUrl& url, const std::string& typed) {
    // A bare host names no protocol: the server's stored choice stands.
    if (url.scheme == UrlScheme::Sftp)
        m_namedProtocol = ServerProtocol::Sftp;
    else if (typed.find("://") != std::string::npos)
        m_namedProtocol = ServerProtocol::Ftp;
    else
        m_namedProtocol.reset();
}

bool CnavloDoc::ParseFtpUrl(const std::string& text) {
    const std::optional<FtpUrl> url = ParseRemoteUrlText(text);
    if (!url)
        return false;
    UseFtpUrl(*url);
    return true;
}

// Fills the new connection's fields and sends nothing. Unlike NameProtocol, it names a protocol in
// each case, which SendServerDetails will then prefer to the stored choice.
void CnavloDoc::UseFtpUrl(const FtpUrl& url) {
    const NavloSettings& settings = Settings();
    m_newSettings = ServerSettings{};
    m_newSettings.address = url.host;
    m_newRoot = url.path;
    const bool sftp = url.scheme == UrlScheme::Sftp;
    m_newSettings.port =
        url.port || sftp
            ? PortOf(url)
            : (settings.useDefaultPort ? 21 : static_cast<std::uint32_t>(settings.usePort));
    m_namedProtocol = sftp ? ServerProtocol::Sftp : ServerProtocol::Ftp;
    m_newSettings.downloadDirectory = settings.downloadDirectory;
    m_newSettings.refreshDays = static_cast<std::uint32_t>(settings.refreshDays);
    m_newSettings.transferType = static_cast<std::uint32_t>(settings.transferType);
    m_newSettings.confirmTransfers = settings.confirmTransfers ? 1 : 0;
    m_newSettings.userName = sftp && !url.user.empty() ? url.user : DefaultUserName(settings);
    m_newSettings.password = DefaultPassword(settings);
}

bool CnavloDoc::ConnectToUrl(const std::string& url) {
    // Parsed before the site map is dropped, so an address that cannot be read leaves the open
    // server in place.
    if (!ParseFtpUrl(url))
        return false;
    ReplaceServer(nullptr);
    m_path.clear();
    m_modified = false;
    m_services.host->UpdateAllViews(HINT_NEW_SITE_MAP, nullptr);
    const ServerSettings& s = m_newSettings;
    if (!SendServerDetails(s.address, s.userName, s.password, s.port))
        return false;
    return Post(NewRequest(MsgConnect, DONE_CONNECT));
}

// user and password come in holding the defaults, and each return that finds nothing leaves them
// so. A hit in the credential store ends the search before the .netrc file is read.
void CnavloDoc::FindGetLogin(const std::string& host, const std::optional<std::string>& named,
                             std::string& user, std::string& password) {
    // A password kept in the credential store for this user and host, as a saved server's is.
    if (named && m_services.credentials) {
        std::string stored;
        if (m_services.credentials->Read(ServerCredentialKey(host, *named), stored).ok()) {
            password = stored;
            return;
        }
    }
    const NetrcFile file = ReadNetrcFile(NetrcPath());
    if (file.state == NetrcFile::State::Unsafe) {
        m_services.host->ShowMessageText(FormatString(IDS_NETRC_UNSAFE, {file.path}),
                                         MSG_OK | MSG_ICON_EXCLAMATION, {});
        return;
    }
    // A file in any other state is passed over without a message, and the defaults stand.
    if (file.state != NetrcFile::State::Read)
        return;
    // Without a user named, the file's login for the host is taken with its password.
    const std::optional<NetrcLogin> login = FindNetrcLogin(file.text, host, named.value_or(""));
    if (!login)
        return;
    // A user named on the command line is kept; the file then supplies the password alone.
    if (!named && !login->login.empty())
        user = login->login;
    password = login->password;
}

// Splits at white space and knows no quotes: "as:my file" arrives as the two arguments "as:my" and
// "file". Names with spaces have to come through ProcessGetArguments.
bool CnavloDoc::ProcessGetRequest(const std::string& text) {
    std::istringstream words(text);
    std::vector<std::string> arguments;
    for (std::string word; words >> word;)
        arguments.push_back(word);
    return ProcessGetArguments(arguments);
}

int CnavloDoc::GetExitStatus() const {
    switch (m_getOutcome) {
    case RequestOutcome::Succeeded:
        return kGetSucceeded;
    case RequestOutcome::Rejected:
        return kGetBadArguments;
    // A request that has not ended yet is judged by the same tests as a failed one.
    case RequestOutcome::Running:
    case RequestOutcome::Failed:
        break;
    }
    // Tested before the error class, so that a refused certificate or host key gets its own status
    // even if its error also counts as a connection error.
    if (m_getError.id == IDS_CERT_NOT_TRUSTED || m_getError.id == IDS_SFTP_HOST_KEY_CHANGED ||
        m_getError.id == IDS_SFTP_HOST_KEY_REVOKED ||
        m_getError.id == IDS_SFTP_HOST_KEY_UNKNOWN_REFUSED ||
        m_getError.id == IDS_SFTP_HOST_KEY_REJECTED)
        return kGetCertificateRefused;
    // A transfer that lost its connection before it was confirmed is a transfer that failed;
    // any other loss of the connection is the connection's.
    if (m_getError.errorClass == ErrorConnection && m_getError.id != IDS_TRANSFER_INCOMPLETE)
        return kGetConnectionFailed;
    return kGetTransferFailed;
}

bool CnavloDoc::ProcessGetArguments(const std::vector<std::string>& arguments) {
    const std::string address = arguments.empty() ? std::string() : arguments.front();
    m_getOutcome = RequestOutcome::Running;
    m_getError = {};
    m_getAddress = address;
    m_services.host->SetTitle(std::string(LoadString(IDS_GET_TITLE_PREFIX)) + address);
    const std::optional<GetRequest> request = ParseGetArguments(arguments);
    if (!request) {
        m_getOutcome = RequestOutcome::Rejected;
        m_services.host->ShowMessageText(FormatString(IDS_GET_NOT_FTP_ADDRESS, {address}),
                                         MSG_OK | MSG_ICON_EXCLAMATION, {});
        return false;
    }
    UseFtpUrl(request->url);
    // Values from the command line win over the defaults that UseFtpUrl has just set. FindGetLogin
    // may replace them, but it is asked just when no password was given.
    std::string user = request->user.value_or(m_newSettings.userName);
    std::string password = request->password.value_or(m_newSettings.password);
    if (!request->password)
        FindGetLogin(request->url.host, request->user, user, password);
    const std::string& remote = request->url.path;
    std::string local;
    if (request->localPath) {
        local = *request->localPath;
    } else {
        // No local name given: the URL's last component, in the download folder.
        const std::string name = remote.substr(remote.rfind('/') + 1);
        if (name.empty()) {
            m_getOutcome = RequestOutcome::Rejected;
            m_services.host->ShowMessageText(FormatString(IDS_GET_NAMES_NO_FILE, {address}),
                                             MSG_OK | MSG_ICON_EXCLAMATION, {});
            return false;
        }
        local = JoinLocalPath(Settings().downloadDirectory, SafeLocalFileName(name));
    }
    if (!SendServerDetails(m_newSettings.address, user, password, m_newSettings.port))
        return false;
    // A size of 0 means that none is known: sizeKnown is then false, so 0 is not taken for the
    // expected length.
    return PostTransfer(request->size, DONE_GET,
                        {.type = TransferTypeFor(remote),
                         .expectedSize = request->size,
                         .sizeKnown = request->size > 0},
                        remote, local);
}

void CnavloDoc::ShowSiteMapIn(ITreeControl* tree) {
    // Remembered even when there is no server yet, so that ReplaceServer can attach the next site
    // map to this tree.
    m_tree = tree;
    if (!m_server) {
        if (tree)
            tree->DeleteAllItems();
        return;
    }
    m_server->DetachTree();
    m_server->AttachTree(tree);
}

void CnavloDoc::ShowFolderInfo() {
    if (!m_server || !m_currentFolder)
        return;
    std::string path;
    m_currentFolder->GetPath(path);
    std::string heading =
        m_server->Settings().address + ":" + path + std::string(LoadString(IDS_LAST_REFRESHED));
    const CTime date = m_currentFolder->GetDate();
    // A folder that was never refreshed has no date, so a blank stands in its place.
    if (date == kUnknownTime) {
        heading += " ";
    } else {
        char when[32];
        const std::time_t t = date;
        std::tm local{};
        localtime_r(&t, &local);
        // The format gives 14 characters in local time, well within the 32 of the buffer.
        std::strftime(when, sizeof when, "%d/%m/%y %H:%M", &local);
        heading += when;
    }
    heading += "\n\n";
    m_services.host->ShowInfo(heading, m_currentFolder->GetDescription(),
                              m_currentFolder == m_server.get() ? INFO_SERVER : INFO_FOLDER);
}

char CnavloDoc::TransferTypeFor(const std::string& name) const {
    // The leading :: reaches the free function, which this method's own name would otherwise hide.
    // Without a server, -1 is passed in place of a transfer type.
    return ::TransferTypeFor(
        name, m_server ? static_cast<int>(m_server->Settings().transferType) : -1, Settings());
}
