#include "shell/shared/file_group_source.h"

#include <QSysInfo>
#include <QUrl>
#include <filesystem>

#include "common/escape_field.h"
#include "common/ftp_url.h"
#include "common/local_names.h"
#include "common/name_text.h"
#include "platform/qt/xdnd_direct_save.h"

namespace {

const QString kUriList = QStringLiteral("text/uri-list");
const QString kMozUrl = QStringLiteral("text/x-moz-url");
const QString kPlain = QStringLiteral("text/plain");
const QString kDirectSave = QString::fromLatin1(CXdndDirectSave::kTarget);

// An ftp:// URL as a URL consumer reads it: blanks, "%" and the like percent-encoded.
QString EncodedUrl(const std::string& url) {
    return QString::fromStdString(EncodedFtpUrl(url));
}

// The local path a "file://[host]/path" URI names, when the host is this machine's (or none).
std::optional<std::string> LocalPathOf(const std::string& uri) {
    const std::string scheme = "file://";
    if (uri.compare(0, scheme.size(), scheme) != 0)
        return std::nullopt;
    const std::size_t slash = uri.find('/', scheme.size());
    if (slash == std::string::npos)
        return std::nullopt;
    const std::string host = uri.substr(scheme.size(), slash - scheme.size());
    if (!host.empty() && host != "localhost" && host != QSysInfo::machineHostName().toStdString())
        return std::nullopt;
    std::string path = PercentDecode(uri.substr(slash));
    if (path.find('\0') != std::string::npos)
        return std::nullopt;
    return path;
}

// Counts a request for the data while it is answered; the last one's end is told.
class CRequestScope {
public:
    CRequestScope(int& running, const std::function<void()>& ended)
        : m_running(running), m_ended(ended) {
        ++m_running;
    }
    ~CRequestScope() {
        if (--m_running == 0 && m_ended)
            m_ended();
    }
    CRequestScope(const CRequestScope&) = delete;
    CRequestScope& operator=(const CRequestScope&) = delete;

private:
    int& m_running;
    const std::function<void()>& m_ended;
};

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
    const QString group = QString::fromLatin1(kGroupFormat);
    if (m_directSave == nullptr)
        return {kUriList, kMozUrl, kPlain, group};
    if (m_items.size() == 1)
        return {kDirectSave, kMozUrl, kPlain, group};
    return {kDirectSave, kUriList, kMozUrl, kPlain, group};
}

bool CFileGroupSource::hasFormat(const QString& mimeType) const {
    // The fetched copies are there for whoever asks, listed or not.
    return mimeType == kUriList || formats().contains(mimeType);
}

QVariant CFileGroupSource::retrieveData(const QString& mimeType, QMetaType) const {
    // A request may wait for a fetch, handling events meanwhile: whoever owns this data learns
    // from RequestsRunning that it must not go yet.
    const CRequestScope scope(m_requestsRunning, m_requestsEnded);
    return Answer(mimeType);
}

QVariant CFileGroupSource::Answer(const QString& mimeType) const {
    if (mimeType == kDirectSave && m_directSave != nullptr)
        return DirectSaveAnswer();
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

QByteArray CFileGroupSource::FetchedUriList() const {
    if (m_uriList)
        return *m_uriList;
    // A request that comes while the files are being fetched (the wait handles events) waits
    // for the same fetches: each file is fetched once, and both get the whole answer.
    QByteArray list;
    for (const auto& item : m_items) {
        if (!item)
            continue;
        const std::string path = item->Produce();
        if (!path.empty())
            list += QUrl::fromLocalFile(QString::fromStdString(path)).toEncoded() + "\r\n";
    }
    m_uriList = list;
    return list;
}

QByteArray CFileGroupSource::DirectSaveAnswer() const {
    if (m_directSaveAnswer)
        return *m_directSaveAnswer; // asked again: nothing is fetched twice
    const std::optional<std::string> uri = m_directSave->TargetUri();
    // Still the name we offered: the target asks before it has said where (some do while the
    // drag is only over them). Nothing is answered then, and nothing is kept.
    if (!uri || uri->find("://") == std::string::npos)
        return {};
    const std::optional<std::string> path = LocalPathOf(*uri);
    if (!path || path->empty() || path->back() == '/')
        return "F"; // no local file named: the target takes another type
    const std::filesystem::path place(*path);
    std::error_code error;
    if (!std::filesystem::is_directory(place.parent_path(), error))
        return "E";
    bool started = false;
    for (const auto& item : m_items) {
        if (!item)
            continue;
        // One file goes where the target said; several go into its folder by their own names.
        const std::filesystem::path target =
            m_items.size() == 1 ? place : place.parent_path() / SafeLocalFileName(item->Name());
        started = item->StartInto(target.string()) || started;
    }
    m_directSaveAnswer = started ? QByteArray("S") : QByteArray("E");
    return *m_directSaveAnswer;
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

QByteArray CFileGroupSource::PlainUrls() const {
    QByteArray text;
    for (const auto& item : m_items)
        if (item)
            text += EncodedUrl(item->Url()).toUtf8() + "\n";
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
