#pragma once

#include <QMimeData>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/shared/file_contents_item.h"

class CXdndDirectSave;

// The data of a drag of remote files. What it offers:
//   XdndDirectSave0 (with OfferDirectSave only) the X direct-save protocol: the drop target
//                   names where it wants the file; the files are fetched into that folder
//                   while the answer ("S", or "E" when no fetch could start, "F" when the place
//                   is not a local file) goes back at once
//   text/uri-list   file:// URLs of local copies, fetched only when a drop target asks for
//                   them (the answer is kept: a second request fetches nothing); a file whose
//                   fetch failed or was broken off is left out. With direct save and one file
//                   it is answered but not listed: file managers take it over direct save
//                   whenever it is listed, and it must come within their short wait
//   text/x-moz-url  each file's URL and name on lines of their own, UTF-16 as browsers write it
//   text/plain      the ftp:// URLs, one a line
//   kGroupFormat    one line per file: name, size, URL (TAB-separated escaped fields, see
//                   EscapeField)
// The URLs offered are percent-encoded: a name's blanks (a trailing one too) and "%" survive.
// User-interface thread only.
class CFileGroupSource : public QMimeData {
    Q_OBJECT

public:
    static constexpr char kGroupFormat[] = "application/x-ostrello-file-group";

    // Makes room for n files, forgetting any added before.
    void SetFileCount(std::size_t count);
    std::size_t FileCount() const { return m_items.size(); }
    // Sets file `index` (below the count) from its whole URL, or from its folder's URL (ending
    // in "/") and its name. Null when the index is out of range.
    CFileContentsItem* AddFile(std::size_t index, const std::string& url, const std::string& name,
                               std::uint64_t size);
    CFileContentsItem* AddFileInFolder(std::size_t index, const std::string& folderUrl,
                                       const std::string& name, std::uint64_t size);
    CFileContentsItem* Item(std::size_t index) const;
    // Who fetches every file's contents (IFileFetcher).
    void SetFetcher(IFileFetcher* fetcher);
    // Every fetch from now on is refused, and a running one broken off.
    void CancelFetches();
    // Offers the X direct-save protocol through `directSave` (which must outlive this).
    void OfferDirectSave(CXdndDirectSave* directSave) { m_directSave = directSave; }

    // How many requests for the data are being answered now (a fetch waits inside one), and
    // what to call when the last of them has ended: nothing may be freed before.
    int RequestsRunning() const { return m_requestsRunning; }
    void SetRequestsEnded(std::function<void()> ended) { m_requestsEnded = std::move(ended); }

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    QVariant Answer(const QString& mimeType) const;
    QByteArray FetchedUriList() const;
    QByteArray DirectSaveAnswer() const;
    QByteArray MozUrls() const;
    QByteArray PlainUrls() const;
    QByteArray GroupLines() const;

    std::vector<std::unique_ptr<CFileContentsItem>> m_items;
    mutable std::optional<QByteArray> m_uriList; // the fetched copies, once asked for
    CXdndDirectSave* m_directSave = nullptr;
    mutable std::optional<QByteArray> m_directSaveAnswer; // once the target has been answered
    mutable int m_requestsRunning = 0;
    std::function<void()> m_requestsEnded;
};
