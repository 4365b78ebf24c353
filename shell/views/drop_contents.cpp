/*
 * Turns drag data into local paths to send and at most one remote address. The URL list is gone
 * through first, with desktop link files opened and parsed on the way, and text/x-moz-url is
 * consulted only while no address has been found. The first address found wins, and one drop can
 * yield both files and an address.
 */
#include "shell/views/drop_contents.h"

#include <QFile>
#include <QMimeData>
#include <QUrl>

#include "shell/shared/file_group_source.h"

namespace {

// A desktop link file is a few lines; anything larger is not one.
constexpr qint64 kMaxLinkFileBytes = 64 * 1024;

bool IsFtpUrl(const QString& text) {
    return text.startsWith(QLatin1String("ftp://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("sftp://"), Qt::CaseInsensitive);
}

std::string Trimmed(std::string text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.back()))
        text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && blank(text[start]))
        ++start;
    return text.substr(start);
}

std::string ReadLinkFile(const QString& path) {
    QFile file(path);
    // A file that cannot be opened or is too large gives an empty string, which makes the caller
    // treat it as an ordinary file to send.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxLinkFileBytes)
        return {};
    return DesktopLinkUrl(file.read(kMaxLinkFileBytes).toStdString());
}

// text/x-moz-url: UTF-16 from browsers, though some programs write UTF-8.
QString MozUrlText(const QByteArray& bytes) {
    // ASCII characters in UTF-16 have a zero byte ("f" is 66 and 00 in hex), which UTF-8 text does
    // not contain, and UTF-16 has an even length. Without a byte order mark, fromUtf16 assumes the
    // host's byte order.
    if (bytes.size() % 2 == 0 && bytes.contains('\0'))
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()),
                                  bytes.size() / 2);
    return QString::fromUtf8(bytes);
}

} // namespace

std::string DesktopLinkUrl(const std::string& text) {
    std::string group;
    std::string type;
    std::string url;
    std::size_t start = 0;
    // The last line may lack its newline: for "a\nb" (size 3) start goes 0, 2, 4, and the loop
    // ends after "b".
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = Trimmed(text.substr(start, end - start));
        start = end + 1;
        if (!line.empty() && line.front() == '[') {
            group = line;
            continue;
        }
        // Keys count only inside this group, so the URL or Type of another group cannot replace
        // the entry's own.
        if (group != "[Desktop Entry]")
            continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = Trimmed(line.substr(0, equals));
        const std::string value = Trimmed(line.substr(equals + 1));
        if (key == "Type")
            type = value;
        else if (key == "URL")
            url = value;
    }
    if (type != "Link" || !IsFtpUrl(QString::fromStdString(url)))
        return {};
    return url;
}

DropContents ReadDropContents(const QMimeData& data) {
    DropContents contents;
    // Tested before urls() is called, since reading text/uri-list from our own data would fetch
    // the remote files just to look at them. Such data can still give an address through
    // text/x-moz-url below.
    const bool remoteFiles = data.hasFormat(QLatin1String(CFileGroupSource::kGroupFormat));
    if (!remoteFiles && data.hasUrls()) {
        for (const QUrl& url : data.urls()) {
            if (url.isLocalFile()) {
                const QString path = url.toLocalFile();
                std::string link;
                if (path.endsWith(QLatin1String(".desktop")))
                    link = ReadLinkFile(path);
                if (!link.empty()) {
                    // A further link is dropped without being sent as a file.
                    if (contents.url.empty())
                        contents.url = link;
                } else {
                    contents.files.push_back(path.toStdString());
                }
            } else if (contents.url.empty() &&
                       url.scheme().compare(QLatin1String("ftp"), Qt::CaseInsensitive) == 0) {
                contents.url = url.toString(QUrl::PrettyDecoded).toStdString();
            }
        }
    }
    if (contents.url.empty() && data.hasFormat(QStringLiteral("text/x-moz-url"))) {
        // The first line is the URL and the next its title; trimmed() also takes off the "\r" of a
        // CRLF line end.
        const QString first = MozUrlText(data.data(QStringLiteral("text/x-moz-url")))
                                  .section(QLatin1Char('\n'), 0, 0)
                                  .trimmed();
        if (IsFtpUrl(first))
            contents.url = first.toStdString();
    }
    return contents;
}
