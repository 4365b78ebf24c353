/*
 * Runs one child process per fetch and keeps its state under a handle until the caller abandons or
 * releases it. Start files the entry and then starts the process, whose signals lead to Finish;
 * that records the outcome for Poll and calls the waiter. A finished entry stays in the map
 * without its process, so the outcome can still be polled.
 */
#include "archie/window/navlo_file_fetcher.h"

#include <QProcess>

#include "archie/window/navlo_start.h"

CNavloFileFetcher::CNavloFileFetcher(std::string navloPath, QObject* parent)
    : QObject(parent), m_navloPath(std::move(navloPath)) {}

CNavloFileFetcher::~CNavloFileFetcher() {
    for (auto& [handle, fetch] : m_fetches)
        if (fetch.process != nullptr) {
            // Disconnected before the kill, so that no waiter is called while this object is being
            // destroyed.
            fetch.process->disconnect(this);
            fetch.process->kill();
            fetch.process->waitForFinished(1000);
        }
}

IFileFetcher::Handle CNavloFileFetcher::Start(const std::string& url, std::uint64_t size,
                                              const std::string& localPath,
                                              std::function<void()> ended) {
    const QStringList arguments = NavloGetArguments(url, std::to_string(size), localPath);
    // Handles count up from 1, which leaves 0 to mean that nothing was started. NavloGetArguments
    // accepts an empty path, so that is tested here.
    if (arguments.isEmpty() || localPath.empty())
        return 0;
    const Handle handle = ++m_lastHandle;
    auto* process = new QProcess(this);
    process->setProgram(QString::fromStdString(m_navloPath));
    process->setArguments(arguments);
    process->setProcessEnvironment(HiddenStartEnvironment());
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel); // navlo's reasons
    // Entered before start(), which may itself report a failure: Finish ignores a handle it cannot
    // find.
    m_fetches[handle] = Fetch{process, FetchState::Pending, std::move(ended)};
    connect(process, &QProcess::finished, this,
            [this, handle, process](int code, QProcess::ExitStatus status) {
                // A crash or any failure status means the file did not arrive whole.
                Finish(handle, status == QProcess::NormalExit && code == 0 ? FetchState::Succeeded
                                                                           : FetchState::Failed);
                process->deleteLater();
            });
    connect(process, &QProcess::errorOccurred, this,
            [this, handle, process](QProcess::ProcessError e) {
                // A process that never started emits no finished signal, so its fetch has to be
                // ended here.
                if (e != QProcess::FailedToStart)
                    return; // the end comes through finished
                Finish(handle, FetchState::Failed);
                process->deleteLater();
            });
    process->start();
    return handle;
}

void CNavloFileFetcher::Finish(Handle handle, FetchState state) {
    auto it = m_fetches.find(handle);
    // The first outcome stands; a handle already abandoned or released is not in the map.
    if (it == m_fetches.end() || it->second.state != FetchState::Pending)
        return;
    it->second.state = state;
    // The process is about to delete itself, so Abandon, Release and the destructor must not reach
    // it through this entry.
    it->second.process = nullptr;
    // The waiter may abandon or start fetches from here: it is called with its own copy.
    const std::function<void()> ended = it->second.ended;
    if (ended)
        ended();
}

FetchState CNavloFileFetcher::Poll(Handle handle) {
    const auto it = m_fetches.find(handle);
    return it == m_fetches.end() ? FetchState::Failed : it->second.state;
}

void CNavloFileFetcher::Abandon(Handle handle) {
    const auto it = m_fetches.find(handle);
    if (it == m_fetches.end())
        return;
    if (QProcess* process = it->second.process) {
        // Cuts the links to Finish, and with them the call to the waiter. The process then becomes
        // its own receiver, so it is still deleted once it has ended.
        process->disconnect(this);
        connect(process, &QProcess::finished, process, &QObject::deleteLater);
        process->kill();
    }
    m_fetches.erase(it);
}

void CNavloFileFetcher::Release(Handle handle) {
    const auto it = m_fetches.find(handle);
    if (it == m_fetches.end())
        return;
    if (QProcess* process = it->second.process) {
        process->disconnect(this);
        // Not ours any more: neither this object's end nor the program's kills it.
        process->setParent(nullptr);
        connect(process, &QProcess::finished, process, &QObject::deleteLater);
    }
    m_fetches.erase(it);
}
