/*
 * Owns a comms thread and the reply queue it answers to, and fetches folders or given files with
 * them while the caller waits. Fetch walks the remote tree first, makes the local folders, then
 * hands the files to RunQueue, which FetchFiles uses directly. Runner and queue are made anew for
 * each call; the thread lives as long as the fetcher.
 */
#include "transfer/get_folder.h"

#include <filesystem>
#include <system_error>

#include "engine/comm_message.h"
#include "transfer/folder_walk.h"
#include "transfer/skip_existing.h"

CFolderFetcher::CFolderFetcher(ILogWindow* log)
    : m_thread(CftpCommThread::Options{log, &m_status, [] { return LogFileSettings{}; }}) {
    // Set before the thread starts, so the reply queue is in place for its first message.
    CMessageQueue::SetCurrent(&m_replies, &m_replies);
    m_thread.Start();
}

// The order matters: running work is cancelled before the thread is told to end, and the replies
// left over are freed after the join, when the thread can post no more.
CFolderFetcher::~CFolderFetcher() {
    m_thread.FrameDestroyed();
    m_thread.Queue()->Post(ThreadMessage{WM_COMM_CANCEL, 0, nullptr});
    m_thread.Queue()->Post(ThreadMessage{WM_COMM_END, 0, nullptr});
    m_thread.Join();
    while (auto left = m_replies.TryTake())
        if (left->message)
            CommMessage::Free(left->message);
    CMessageQueue::SetCurrent(nullptr, nullptr);
}

GetFolderResult CFolderFetcher::Fetch(const QueueServer& server, const std::string& remoteFolder,
                                      const std::string& localFolder,
                                      const GetFolderOptions& options,
                                      const std::function<void(const QueueItem&)>& onEnded) {
    GetFolderResult result;
    CCommsQueueRunner runner(m_thread.Queue(), &m_replies, server);
    const FolderWalk walk = WalkFolder(runner, remoteFolder, localFolder);
    result.listed = walk.listed;
    // If the top folder failed, its listing was the only one, so the last listing's error is the
    // top's.
    result.connected = walk.listed || !runner.LastListingFailedToConnect();
    result.unlistableFolders = walk.unlistableFolders;
    if (!walk.listed)
        return result;
    std::error_code ignored;
    // Folders that exist already are no error. Making them here also mirrors the empty ones.
    std::filesystem::create_directories(localFolder, ignored);
    for (const std::string& folder : walk.localFolders)
        std::filesystem::create_directories(folder, ignored);

    RunQueue(runner, walk.files, options, onEnded, result);
    return result;
}

GetFolderResult CFolderFetcher::FetchFiles(const QueueServer& server,
                                           const std::vector<WalkedFile>& files,
                                           const GetFolderOptions& options,
                                           const std::function<void(const QueueItem&)>& onEnded) {
    GetFolderResult result;
    // Nothing is listed here, so both are simply set; a connection that fails shows in the items
    // instead.
    result.connected = result.listed = true;
    CCommsQueueRunner runner(m_thread.Queue(), &m_replies, server);
    RunQueue(runner, files, options, onEnded, result);
    return result;
}

void CFolderFetcher::RunQueue(CCommsQueueRunner& runner, const std::vector<WalkedFile>& files,
                              const GetFolderOptions& options,
                              const std::function<void(const QueueItem&)>& onEnded,
                              GetFolderResult& result) {
    CTransferQueue::Options queueOptions;
    queueOptions.simultaneous = options.parallel;
    queueOptions.retries = options.retries;
    queueOptions.retryPauseMs = options.retryPauseMs;
    CTransferQueue queue(runner, queueOptions);
    // Set before the files are added, so that skipped ones are reported too.
    queue.onItemEnded = onEnded;
    for (const WalkedFile& file : files)
        queue.Add(file.remotePath, file.localPath, file.size,
                  options.skipExisting && AlreadyThere(file.localPath, file.size, file.date));
    runner.Run(queue);
    // Run also returns if the comms thread has gone, so items may still be waiting or active here.
    result.items = queue.Items();
    result.summary = queue.Summarize();
    result.limit = queue.Limit();
}
