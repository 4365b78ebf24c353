/*
 * Offers a set of remote files to a drop target in several formats. SetFileCount makes empty
 * slots, AddFile fills them, and SetFetcher then has to follow, since it reaches only the items
 * present at that moment. Asking for the URI list makes retrieveData fetch the files and name the
 * local copies; the other formats are written from the stored names, sizes and URLs without a
 * fetch. Unfilled slots are skipped throughout, so a line's position in a list need not match its
 * item's index.
 */
#include "shell/shared/file_group_source.h"

#include <QUrl>

#include "common/escape_field.h"
#include "common/name_text.h"

namespace {

const QString kUriList = QStringLiteral("text/uri-list");
const QString kMozUrl = QStringLiteral("text/x-moz-url");
const QString kPlain = QStringLiteral("text/plain");

// An ftp:// URL as a URL consumer reads it: spaces and the like percent-encoded.
QString EncodedUrl(const std::string& url) {
    return QString::fromLatin1(QUrl(QString::fromStdString(url), QUrl::TolerantMode).toEncoded());
}

} // namespace

// The new slots are null until AddFile fills them. Pointers handed out by AddFile or Item before
// this call are no longer valid.
void CFileGroupSource::SetFileCount(std::size_t count) {
    m_items.clear();
    m_items.resize(count);
    m_uriList.reset();
}

// The source owns the item and the caller gets a plain pointer. Filling a slot a second time
// destroys the item that was there, and a new item has no fetcher yet. The stored URI list is
// dropped because it no longer matches the files.
CFileContentsItem* CFileGroupSource::AddFile(std::size_t index, const std::string& url,
                                             const std::string& name, std::uint64_t size) {
    if (index >= m_items.size())
        return nullptr;
    auto item = std::make_unique<CFileContentsItem>();
    item->SetSource(url, size);
    item->SetName(name);
    m_items[index] = std::move(item);
    m_uriList.reset();
    return m_items[index].get();
}

CFileContentsItem* CFileGroupSource::AddFileInFolder(std::size_t index,
                                                     const std::string& folderUrl,
                                                     const std::string& name, std::uint64_t size) {
    return AddFile(index, folderUrl + name, name, size);
}

CFileContentsItem* CFileGroupSource::Item(std::size_t index) const {
    return index < m_items.size() ? m_items[index].get() : nullptr;
}

void CFileGroupSource::SetFetcher(IFileFetcher* fetcher) {
    for (const auto& item : m_items)
        if (item)
            item->SetFetcher(fetcher);
}

void CFileGroupSource::CancelFetches() {
    for (const auto& item : m_items)
        if (item)
            item->Cancel();
}

QStringList CFileGroupSource::formats() const {
    return {kUriList, kMozUrl, kPlain, QString::fromLatin1(kGroupFormat)};
}

bool CFileGroupSource::hasFormat(const QString& mimeType) const {
    return formats().contains(mimeType);
}

QVariant CFileGroupSource::retrieveData(const QString& mimeType, QMetaType) const {
    if (mimeType == kUriList)
        return FetchedUriList();
    if (mimeType == kMozUrl)
        return MozUrls();
    if (mimeType == kPlain)
        return PlainUrls();
    if (mimeType == QLatin1String(kGroupFormat))
        return GroupLines();
    return {};
}

// Fetches the files one after another, and returns only when the last has ended. The result is
// kept even if some or all fetches failed, so a target that asks again gets the same list at once;
// only SetFileCount and AddFile clear it.
QByteArray CFileGroupSource::FetchedUriList() const {
    if (m_uriList)
        return *m_uriList;
    // A request that comes while the files are being fetched (the wait handles events) gets
    // nothing rather than a second fetch of them.
    if (m_fetching)
        return {};
    m_fetching = true;
    QByteArray list;
    for (const auto& item : m_items) {
        if (!item)
            continue;
        // Events are handled in here, so the items must not be replaced or resized until the loop
        // is done: it holds references into m_items.
        const std::string path = item->Produce();
        if (!path.empty())
            list += QUrl::fromLocalFile(QString::fromStdString(path)).toEncoded() + "\r\n";
    }
    m_fetching = false;
    m_uriList = list;
    return list;
}

// Each file gives two lines, its encoded URL and then its display name, with no line break after
// the last. The size is in bytes, two for each UTF-16 unit, and no terminating zero is included.
QByteArray CFileGroupSource::MozUrls() const {
    QStringList lines;
    for (const auto& item : m_items)
        if (item)
            lines << EncodedUrl(item->Url())
                  << QString::fromStdString(NameForDisplay(item->Name()));
    const QString text = lines.join(QLatin1Char('\n'));
    // UTF-16 in the machine's byte order, as browsers write and read this format.
    return QByteArray(reinterpret_cast<const char*>(text.utf16()),
                      static_cast<qsizetype>(text.size() * sizeof(char16_t)));
}

// The URLs go out as they were stored, without the percent-encoding that MozUrls applies.
QByteArray CFileGroupSource::PlainUrls() const {
    QByteArray text;
    for (const auto& item : m_items)
        if (item)
            text += QByteArray::fromStdString(item->Url()) + "\n";
    return text;
}

// One line for each file: name, size in bytes and URL, parted by tabs. The two text fields pass
// through EscapeField, and the number needs no escaping.
QByteArray CFileGroupSource::GroupLines() const {
    QByteArray lines;
    for (const auto& item : m_items)
        if (item)
            lines += QByteArray::fromStdString(EscapeField(item->Name()) + "\t" +
                                               std::to_string(item->Size()) + "\t" +
                                               EscapeField(item->Url()) + "\n");
    return lines;
}
