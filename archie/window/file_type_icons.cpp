#include "archie/window/file_type_icons.h"

#include <QApplication>
#include <QMimeDatabase>
#include <QStyle>

#include "common/string_table.h"

std::string CFileTypeIcons::ExtensionKey(const std::string& fileName) {
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string::npos)
        return {};
    std::string key = fileName.substr(dot + 1);
    for (char& c : key)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return key;
}

const CFileTypeIcons::Type& CFileTypeIcons::Plain() {
    if (m_plain.icon.isNull()) {
        m_plain.name = QString::fromUtf8(LoadString(IDS_SOLVANE_FILE_TYPE));
        m_plain.icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    }
    return m_plain;
}

const CFileTypeIcons::Type& CFileTypeIcons::ForName(const std::string& fileName) {
    const std::string key = ExtensionKey(fileName);
    if (key.empty())
        return Plain();
    if (const auto it = m_types.find(key); it != m_types.end())
        return it->second;
    // Asked by name alone, in small letters as the database's patterns are mostly written.
    static const QMimeDatabase database;
    const QList<QMimeType> types = database.mimeTypesForFileName(
        QStringLiteral("ftptype.") + QString::fromStdString(key).toLower());
    Type type = Plain();
    if (!types.isEmpty()) {
        const QMimeType& mime = types.first();
        if (!mime.comment().isEmpty())
            type.name = mime.comment();
        type.icon = QIcon::fromTheme(mime.iconName(),
                                     QIcon::fromTheme(mime.genericIconName(), Plain().icon));
    }
    return m_types.emplace(key, std::move(type)).first->second;
}
