#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/engine_status.h"
#include "engine/ftp_comm_thread.h"
#include "engine/message_queue.h"
#include "transfer/comms_queue.h"
#include "transfer/folder_walk.h"
#include "transfer/transfer_queue.h"

struct GetFolderOptions {
    int parallel = 2; // connections at once, 1-10
    int retries = 2;
    std::int64_t retryPauseMs = 1000;
    bool skipExisting = true; // same size and not older: not fetched again
};

struct GetFolderResult {
    bool connected = false; // the first listing could log in
    bool listed = false;    // the folder itself could be listed
    std::vector<std::string> unlistableFolders;
    std::vector<QueueItem> items;
    CTransferQueue::Summary summary;
    int limit = 0; // the connections the server took at the end
};

// A whole remote folder down into a local one, on a comms thread of its own: the subtree
// listed on the default session, then every file through a transfer queue. Runs on the
// calling thread, which becomes the comms thread's reply window; one at a time per thread.
class CFolderFetcher {
public:
    explicit CFolderFetcher(ILogWindow* log = nullptr);
    ~CFolderFetcher();
    CFolderFetcher(const CFolderFetcher&) = delete;
    CFolderFetcher& operator=(const CFolderFetcher&) = delete;

    // `onEnded`: each file as it ends for good (done, failed or skipped).
    GetFolderResult Fetch(const QueueServer& server, const std::string& remoteFolder,
                          const std::string& localFolder, const GetFolderOptions& options,
                          const std::function<void(const QueueItem&)>& onEnded = {});

    // The files given (a walk's), with no listing: what Fetch does once the folders are made.
    GetFolderResult FetchFiles(const QueueServer& server, const std::vector<WalkedFile>& files,
                               const GetFolderOptions& options,
                               const std::function<void(const QueueItem&)>& onEnded = {});

private:
    void RunQueue(CCommsQueueRunner& runner, const std::vector<WalkedFile>& files,
                  const GetFolderOptions& options,
                  const std::function<void(const QueueItem&)>& onEnded, GetFolderResult& result);

    CMessageQueue m_replies;
    CEngineStatus m_status;
    CftpCommThread m_thread;
};
