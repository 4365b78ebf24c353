#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/data_mode.h"
#include "common/tls_mode.h"
#include "transfer/folder_walk.h"
#include "transfer/transfer_queue.h"

class CMessageQueue;
struct CommMessage;

// The server a queue fetches from, as each of its sessions logs in.
struct QueueServer {
    std::string host;
    std::string user = "anonymous";
    std::string password;
    std::uint16_t port = 21;
    DataMode dataMode = DataMode::Passive;
    TlsMode tlsMode = TlsMode::IfOffered;
    std::uint32_t timeoutSeconds = 60;
    bool canAsk = false; // nobody to ask about an unknown certificate
};

// A transfer queue over a running comms thread: folders listed on the default session (as
// browsing does), each queue connection a session of its own (firstSession + slot - 1). The
// calling thread's queue (`replies`) receives what the comms thread sends back; create, use
// and destroy it on that thread.
class CCommsQueueRunner : public ITransferStarter, public IFolderLister {
public:
    CCommsQueueRunner(CMessageQueue* thread, CMessageQueue* replies, QueueServer server,
                      std::uint32_t firstSession = 100);

    // IFolderLister, on the default session. After a failed listing, LastListingFailedToConnect
    // says whether the connection or the login failed.
    std::optional<std::vector<RemoteEntry>> List(const std::string& remoteFolder) override;
    bool LastListingFailedToConnect() const { return m_listingConnectionFailed; }

    // ITransferStarter: a retrieve on the slot's session, resuming from the item's offset or
    // from a partial file an earlier run left.
    void StartTransfer(std::uint32_t slot, const QueueItem& item) override;

    // Serves the queue until no file waits or runs.
    void Run(CTransferQueue& queue);

private:
    void Configure(std::uint32_t session);
    void Address(CommMessage& message, std::uint32_t session);
    TransferOutcome OutcomeOf(const CommMessage& reply) const;
    std::int64_t Now() const;

    CMessageQueue* m_thread;
    CMessageQueue* m_replies;
    QueueServer m_server;
    std::uint32_t m_firstSession;
    std::set<std::uint32_t> m_configured;
    bool m_listingConnectionFailed = false;
};

// Whether an error reply says the server took no further connection: 421 as it greets or
// closes, or a login refused for too many users.
bool RefusedForLoad(std::int32_t errorClass, const std::string& serverText);
