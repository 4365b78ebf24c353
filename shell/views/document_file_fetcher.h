#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <map>

#include "shell/shared/file_fetcher.h"

class CnavloDoc;

// navlo's fetches for a drag out of the file list: a tracked retrieve by the server document
// of a file its site map knows. A URL of another server than the document's (address or port)
// is never fetched: the document's file of that path is not the file that was dragged. The
// document must outlive this object.
class CDocumentFileFetcher : public QObject, public IFileFetcher {
    Q_OBJECT

public:
    explicit CDocumentFileFetcher(CnavloDoc& doc, QObject* parent = nullptr);

    Handle Start(const std::string& url, std::uint64_t size, const std::string& localPath,
                 std::function<void()> ended) override;
    FetchState Poll(Handle handle) override;
    void Abandon(Handle handle) override;
    void Release(Handle handle) override { Abandon(handle); }

private:
    struct Fetch {
        std::uint32_t trackingId = 0;
        FetchState state = FetchState::Pending;
        std::function<void()> ended;
    };

    // Takes the results of the transfers that have ended from the document.
    void Collect();

    CnavloDoc& m_doc;
    std::map<Handle, Fetch> m_fetches;
    Handle m_lastHandle = 0;
    QTimer m_watch; // runs while a fetch is pending
};
