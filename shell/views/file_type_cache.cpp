#include "shell/views/file_type_cache.h"

#include <QApplication>
#include <QStyle>

#include "platform/file_type_registry.h"
#include "shell/shared/file_type_icon.h"
#include "sitemap/ftp_file.h"

const CFileTypeCache::Entry& CFileTypeCache::ForName(const std::string& fileName) {
    std::string key = FileExtensionKey(fileName);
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
    entry.icon = IconOfMimeType(MimeTypeForExtension(entry.extension));
    if (entry.icon.isNull())
        entry.icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    return entry.icon;
}
