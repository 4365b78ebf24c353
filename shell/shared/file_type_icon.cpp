#include "shell/shared/file_type_icon.h"

#include <QMimeDatabase>

std::string FileExtensionKey(const std::string& fileName) {
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string::npos)
        return {};
    std::string key = fileName.substr(dot + 1);
    for (char& c : key)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return key;
}

QMimeType MimeTypeForExtension(const std::string& key) {
    if (key.empty())
        return {};
    // Asked in small letters: the desktop's patterns are nearly all written so, and a few of
    // them ("*.C" for C++) match only in the case they are written in.
    static const QMimeDatabase database;
    const QList<QMimeType> types = database.mimeTypesForFileName(
        QStringLiteral("ftptype.") + QString::fromStdString(key).toLower());
    return types.isEmpty() ? QMimeType() : types.first();
}

QIcon IconOfMimeType(const QMimeType& type) {
    if (!type.isValid())
        return {};
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    return icon;
}
