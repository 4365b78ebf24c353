#pragma once

#include <QObject>
#include <map>
#include <string>

#include "shell/shared/file_fetcher.h"

class QProcess;

// solvane's fetches for a drag out: each file by a hidden "navlo -get URL size:N as:PATH" of
// its own. A fetch succeeds only when navlo ends normally with status 0; an abandoned one is
// killed, a released one left to finish.
class CNavloFileFetcher : public QObject, public IFileFetcher {
    Q_OBJECT

public:
    explicit CNavloFileFetcher(std::string navloPath, QObject* parent = nullptr);
    ~CNavloFileFetcher() override;

    Handle Start(const std::string& url, std::uint64_t size, const std::string& localPath,
                 std::function<void()> ended) override;
    FetchState Poll(Handle handle) override;
    void Abandon(Handle handle) override;
    // The navlo process goes on, past this program's end if need be.
    void Release(Handle handle) override;

private:
    struct Fetch {
        QProcess* process = nullptr;
        FetchState state = FetchState::Pending;
        std::function<void()> ended;
    };

    void Finish(Handle handle, FetchState state);

    std::string m_navloPath;
    std::map<Handle, Fetch> m_fetches;
    Handle m_lastHandle = 0;
};
