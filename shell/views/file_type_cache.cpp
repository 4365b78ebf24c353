#include "shell/views/file_type_cache.h"

#include <QApplication>
#include <QMimeDatabase>
#include <QStyle>

#include "platform/file_type_registry.h"
#include "sitemap/ftp_file.h"

std::string CFileTypeCache::ExtensionKey(const std::string& fileName) {
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string::npos)
        return {};
    std::string key = fileName.substr(dot + 1);
    for (char& c : key)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return key;
}

const CFileTypeCache::Entry& CFileTypeCache::ForName(const std::string& fileName) {
    std::string key = ExtensionKey(fileName);
    auto it = m_entries.find(key);
    if (it != m_entries.end())
        return it->second;
    Entry entry;
    entry.extension = key;
    // Asked in small letters: the desktop's patterns are nearly all written so, and a few of
    // them ("*.C" for C++) match only in the case they are written in.
    std::string lower = key;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    const std::string typeName =
        FileTypeName(m_types, key.empty() ? "ftptype" : "ftptype." + lower);
    entry.name = QString::fromStdString(typeName);
    entry.sortKey = entry.name.toCaseFolded().toStdString();
    return m_entries.emplace(std::move(key), std::move(entry)).first->second;
}

const QIcon& CFileTypeCache::IconOf(const Entry& entry) const {
    if (!entry.icon.isNull())
        return entry.icon;
    if (!entry.extension.empty()) {
        static const QMimeDatabase database;
        const QMimeType type = database.mimeTypeForFile(
            QStringLiteral("ftptype.") + QString::fromStdString(entry.extension).toLower(),
            QMimeDatabase::MatchExtension);
        entry.icon = QIcon::fromTheme(type.iconName());
        if (entry.icon.isNull())
            entry.icon = QIcon::fromTheme(type.genericIconName());
    }
    if (entry.icon.isNull())
        entry.icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    return entry.icon;
}
