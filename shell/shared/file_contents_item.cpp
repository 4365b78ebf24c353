#include "shell/shared/file_contents_item.h"

#include <QEventLoop>
#include <QTimer>
#include <filesystem>

#include "shell/shared/fetch_folder.h"

namespace {

// What our own ends of a wait return; the program ending a loop returns something else.
constexpr int kTickEnded = 0x7E1C;
constexpr int kTickBroken = 0x7E1D;

} // namespace

void CFileContentsItem::SetSource(const std::string& url, std::uint64_t size) {
    m_url = url;
    m_size = size;
}

void CFileContentsItem::Cancel() {
    m_cancelled = true;
    if (m_wait)
        m_wait->exit(kTickBroken);
}

void CFileContentsItem::EndTick() {
    if (m_wait)
        m_wait->exit(kTickEnded);
}

bool CFileContentsItem::WaitOneTick() {
    if (m_cancelled)
        return false;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&loop] { loop.exit(kTickEnded); });
    timer.start(m_waitInterval);
    m_wait = &loop;
    const int code = loop.exec();
    m_wait = nullptr;
    return code == kTickEnded && !m_cancelled;
}

std::string CFileContentsItem::Produce() {
    if (m_fetcher == nullptr || m_cancelled || m_url.empty())
        return {};
    const std::string path = NewFetchPath(m_name);
    if (path.empty())
        return {};
    IFileFetcher* fetcher = m_fetcher;
    const IFileFetcher::Handle handle = fetcher->Start(m_url, m_size, path, [this] { EndTick(); });
    FetchState state = handle != 0 ? fetcher->Poll(handle) : FetchState::Failed;
    while (state == FetchState::Pending) {
        if (!WaitOneTick()) {
            fetcher->Abandon(handle);
            state = FetchState::Failed;
            break;
        }
        state = fetcher->Poll(handle);
    }
    if (state == FetchState::Succeeded)
        return path;
    std::error_code ignored;
    std::filesystem::remove(path, ignored); // what a failed fetch left is no copy of the file
    return {};
}

bool CFileContentsItem::StartInto(const std::string& path) {
    if (m_fetcher == nullptr || m_cancelled || m_url.empty() || path.empty())
        return false;
    const IFileFetcher::Handle handle = m_fetcher->Start(m_url, m_size, path, nullptr);
    if (handle == 0 || m_fetcher->Poll(handle) == FetchState::Failed) {
        m_fetcher->Abandon(handle);
        return false;
    }
    m_fetcher->Release(handle);
    return true;
}
