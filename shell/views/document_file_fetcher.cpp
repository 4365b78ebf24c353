#include "shell/views/document_file_fetcher.h"

#include <algorithm>
#include <cctype>

#include "common/ftp_url.h"
#include "document/navlo_doc.h"

namespace {

constexpr int kWatchIntervalMs = 50;

// Host names are compared without regard to case; different lengths never match. The casts are
// needed because tolower is undefined for negative char values.
bool SameHost(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

CDocumentFileFetcher::CDocumentFileFetcher(CnavloDoc& doc, QObject* parent)
    : QObject(parent), m_doc(doc) {
    m_watch.setInterval(kWatchIntervalMs);
    connect(&m_watch, &QTimer::timeout, this, &CDocumentFileFetcher::Collect);
}

IFileFetcher::Handle CDocumentFileFetcher::Start(const std::string& url, std::uint64_t,
                                                 const std::string& localPath,
                                                 std::function<void()> ended) {
    // The URL exactly: a name may end in a blank.
    const std::optional<FtpUrl> parsed = ParseRemoteUrl(url);
    const CFTP_Server* server = m_doc.GetServer();
    if (!parsed || server == nullptr)
        return 0;
    const std::uint32_t port = PortOf(*parsed);
    if (!SameHost(parsed->host, server->Settings().address) || port != server->Settings().port)
        return 0;
    const TransferPost post = m_doc.RetrieveByPath(parsed->path, localPath);
    // Nothing to wait for when nothing was posted (no such file) or a macro step was recorded.
    if (!post.posted || post.trackingId == 0)
        return 0;
    m_fetches[++m_lastHandle] = Fetch{post.trackingId, FetchState::Pending, std::move(ended)};
    m_watch.start();
    return m_lastHandle;
}

FetchState CDocumentFileFetcher::Poll(Handle handle) {
    const auto it = m_fetches.find(handle);
    // An unknown handle counts as failed, and so does a second Poll after the end was told.
    if (it == m_fetches.end())
        return FetchState::Failed;
    const FetchState state = it->second.state;
    if (state != FetchState::Pending)
        m_fetches.erase(it); // told once, as the document's table does
    return state;
}

void CDocumentFileFetcher::Abandon(Handle handle) {
    // The transfer goes on in the comms thread; its end is still taken from the document.
    const auto it = m_fetches.find(handle);
    // The entry itself stays, so that Collect can still take the transfer's end and then erase it.
    if (it != m_fetches.end())
        it->second.ended = nullptr;
}

void CDocumentFileFetcher::Collect() {
    bool pending = false;
    // The calls are gathered and made after the loop, since they may come back into Start, Poll or
    // Abandon and change the map being walked.
    std::vector<std::function<void()>> ended;
    for (auto it = m_fetches.begin(); it != m_fetches.end();) {
        Fetch& fetch = it->second;
        // Its end was already taken from the document; the entry only waits for Poll.
        if (fetch.state != FetchState::Pending) {
            ++it;
            continue;
        }
        std::string localPath;
        switch (m_doc.GetTransferResult(fetch.trackingId, localPath)) {
        case TransferResult::Pending:
            pending = true;
            ++it;
            continue;
        case TransferResult::Succeeded:
            fetch.state = FetchState::Succeeded;
            break;
        default: // failed, or forgotten with the site map it belonged to
            fetch.state = FetchState::Failed;
            break;
        }
        if (!fetch.ended) { // abandoned: nobody asks any more
            it = m_fetches.erase(it);
            continue;
        }
        ended.push_back(std::move(fetch.ended));
        ++it;
    }
    // Stopped before the calls are made: a Start from within one of them sets the timer going
    // again, and a later stop would leave that fetch unwatched.
    if (!pending)
        m_watch.stop();
    // The functions were moved out of the map, so a Poll that erases the entry does not destroy
    // the one being run.
    for (auto& call : ended)
        call();
}
