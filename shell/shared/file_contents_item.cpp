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
    // A wait may run inside another one (a second request for the data came meanwhile): the
    // innermost is the one to end, then the one around it again.
    QEventLoop* const outer = m_wait;
    m_wait = &loop;
    const int code = loop.exec();
    m_wait = outer;
    return code == kTickEnded && !m_cancelled;
}

bool CFileContentsItem::StartFetch() {
    if (m_fetcher == nullptr || m_cancelled || m_url.empty())
        return false;
    m_path = NewFetchPath(m_name);
    if (m_path.empty())
        return false;
    m_handle = m_fetcher->Start(m_url, m_size, m_path, [this] { EndTick(); });
    return m_handle != 0;
}

void CFileContentsItem::Finish(FetchState state) {
    if (state == FetchState::Succeeded) {
        m_outcome = m_path;
        return;
    }
    std::error_code ignored;
    std::filesystem::remove(m_path, ignored); // what a failed fetch left is no copy of the file
    m_outcome = std::string();
}

std::string CFileContentsItem::Produce() {
    if (m_outcome)
        return *m_outcome;
    if (m_handle == 0 && !StartFetch()) {
        if (m_handle == 0)
            m_outcome = std::string();
        return {};
    }
    // A call made while another one waits for this fetch (a nested request) waits for the same
    // fetch; whichever sees its end keeps the outcome for both.
    while (!m_outcome) {
        const FetchState state = m_fetcher->Poll(m_handle);
        if (state != FetchState::Pending) {
            Finish(state);
            break;
        }
        if (!WaitOneTick() && !m_outcome) {
            m_fetcher->Abandon(m_handle);
            Finish(FetchState::Failed);
            break;
        }
    }
    EndTick(); // a wait around this one, for this fetch, need not run on
    return *m_outcome;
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
