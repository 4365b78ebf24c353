#pragma once

#include <QMimeData>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/shared/file_contents_item.h"

// The data of a drag of remote files. What it offers:
//   text/uri-list   file:// URLs of local copies, fetched only when a drop target asks for
//                   them (the answer is kept: a second request fetches nothing); a file whose
//                   fetch failed or was broken off is left out
//   text/x-moz-url  each file's URL and name on lines of their own, UTF-16 as browsers write it
//   text/plain      the ftp:// URLs, one a line
//   kGroupFormat    one line per file: name, size, URL (TAB-separated escaped fields, see
//                   EscapeField)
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

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    QByteArray FetchedUriList() const;
    QByteArray MozUrls() const;
    QByteArray PlainUrls() const;
    QByteArray GroupLines() const;

    std::vector<std::unique_ptr<CFileContentsItem>> m_items;
    mutable std::optional<QByteArray> m_uriList; // the fetched copies, once asked for
    mutable bool m_fetching = false;
};
