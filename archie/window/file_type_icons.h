#pragma once

#include <QIcon>
#include <QString>
#include <string>
#include <unordered_map>

// The results' images and type names by file-name extension, from the desktop's MIME
// database, kept per upper-case extension for the life of the window. A name with no
// extension, or one the database has no icon for, gets the plain file image.
class CFileTypeIcons {
public:
    struct Type {
        QString name;
        QIcon icon;
    };

    const Type& ForName(const std::string& fileName);
    const Type& Plain();
    std::size_t CachedCount() const { return m_types.size(); }

private:
    std::unordered_map<std::string, Type> m_types;
    Type m_plain;
};
