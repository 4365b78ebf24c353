#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "shell/shared/file_fetcher.h"

class QEventLoop;

// One remote file of a drag out: its "ftp://" URL, name and size, and how to fetch its
// contents when the drop target asks for them. User-interface thread only.
class CFileContentsItem {
public:
    static constexpr int kWaitIntervalMs = 2000;

    CFileContentsItem() = default;
    CFileContentsItem(const CFileContentsItem&) = delete;
    CFileContentsItem& operator=(const CFileContentsItem&) = delete;

    void SetSource(const std::string& url, std::uint64_t size);
    void SetName(const std::string& name) { m_name = name; }
    // Who fetches; none (the default) fails every fetch. Must outlive the item's fetches.
    void SetFetcher(IFileFetcher* fetcher) { m_fetcher = fetcher; }
    void SetWaitInterval(int milliseconds) { m_waitInterval = milliseconds; }

    const std::string& Url() const { return m_url; }
    const std::string& Name() const { return m_name; }
    std::uint64_t Size() const { return m_size; }

    // Refuses fetching from now on, and breaks off a fetch being waited for.
    void Cancel();
    bool IsCancelled() const { return m_cancelled; }

    // Fetches the file into the run's private folder and returns the local copy's path, or
    // empty when the fetch failed or was broken off. The program's windows keep working
    // meanwhile: events are handled in waits of the wait interval each. The outcome is kept:
    // a later call, or one made from inside the wait, fetches nothing again.
    std::string Produce();
    // Starts fetching the file into `path` (a place the drop target chose) and leaves the fetch
    // to go on by itself, unwaited for: a file of any size gets there. False when it could not
    // start (refused, cancelled, or no fetcher).
    bool StartInto(const std::string& path);

private:
    // One wait: false when it was broken off (cancelled, or the program is ending).
    bool WaitOneTick();
    // Ends the running wait early (the fetch has ended).
    void EndTick();
    bool StartFetch();
    void Finish(FetchState state);

    std::string m_url;
    std::string m_name;
    std::uint64_t m_size = 0;
    IFileFetcher* m_fetcher = nullptr;
    int m_waitInterval = kWaitIntervalMs;
    bool m_cancelled = false;
    QEventLoop* m_wait = nullptr;         // the innermost running wait, if any
    IFileFetcher::Handle m_handle = 0;    // the copy's fetch, once started
    std::string m_path;                   // where it goes
    std::optional<std::string> m_outcome; // the copy's path, or empty: it failed
};
