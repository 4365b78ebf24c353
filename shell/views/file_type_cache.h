#pragma once

#include <QIcon>
#include <QString>
#include <string>
#include <unordered_map>

class IFileTypeRegistry;

// The file list's types, one entry per extension: the text of the "Type" column and the icon.
// The extension is the text after a name's last "." in capitals, so "a.txt" and "B.TXT" share
// an entry; a name without "." or ending in "." has the plain "File" entry. Entries stay put
// (their addresses are kept by the rows) for the life of the cache.
class CFileTypeCache {
public:
    struct Entry {
        QString name;
        std::string sortKey; // the name case-folded, compared byte by byte
        std::string extension;
        mutable QIcon icon; // made when first shown
    };

    explicit CFileTypeCache(const IFileTypeRegistry& types) : m_types(types) {}

    const Entry& ForName(const std::string& fileName);
    // A type nobody knows: a file link whose target is missing.
    const Entry& Unknown() { return m_unknown; }
    const QIcon& IconOf(const Entry& entry) const;
    std::size_t Size() const { return m_entries.size(); }

private:
    const IFileTypeRegistry& m_types;
    std::unordered_map<std::string, Entry> m_entries;
    Entry m_unknown;
};
