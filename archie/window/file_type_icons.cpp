/*
 * Finds the type name and icon for a file name, building the entry for each extension once and
 * keeping it, even when nothing was found.
 */
#include "archie/window/file_type_icons.h"

#include <QApplication>
#include <QStyle>

#include "common/string_table.h"
#include "shell/shared/file_type_icon.h"

const CFileTypeIcons::Type& CFileTypeIcons::Plain() {
    // A null icon means the plain type has not been built yet.
    if (m_plain.icon.isNull()) {
        m_plain.name = QString::fromUtf8(LoadString(IDS_SOLVANE_FILE_TYPE));
        m_plain.icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    }
    return m_plain;
}

const CFileTypeIcons::Type& CFileTypeIcons::ForName(const std::string& fileName) {
    const std::string key = FileExtensionKey(fileName);
    if (key.empty())
        return Plain();
    if (const auto it = m_types.find(key); it != m_types.end())
        return it->second;
    // Starting from the plain type leaves its name or icon wherever the MIME type has none.
    Type type = Plain();
    const QMimeType mime = MimeTypeForExtension(key);
    if (mime.isValid()) {
        if (!mime.comment().isEmpty())
            type.name = mime.comment();
        if (const QIcon icon = IconOfMimeType(mime); !icon.isNull())
            type.icon = icon;
    }
    return m_types.emplace(key, std::move(type)).first->second;
}
