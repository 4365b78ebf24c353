#include "shell/shared/file_type_icon.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcessEnvironment>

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

namespace {

// The folders icon themes live in, as the desktop's own programs look for them.
QStringList IconThemeFolders() {
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QStringList data = {environment.value(QStringLiteral("XDG_DATA_HOME"),
                                          QDir::homePath() + QStringLiteral("/.local/share"))};
    data +=
        environment
            .value(QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("/usr/local/share:/usr/share"))
            .split(QLatin1Char(':'), Qt::SkipEmptyParts);
    QStringList folders = {QDir::homePath() + QStringLiteral("/.icons")};
    for (const QString& folder : data)
        folders.append(folder + QStringLiteral("/icons"));
    return folders;
}

} // namespace

void UseFileTypeIconTheme() {
    static bool done = false;
    if (done)
        return;
    done = true;
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString& folder : IconThemeFolders())
        if (!paths.contains(folder) && QFileInfo(folder).isDir())
            paths.append(folder);
    QIcon::setThemeSearchPaths(paths);
    // hicolor, the theme every other one falls back on, has almost no pictures of file types.
    QString fallback = QStringLiteral("hicolor");
    for (const QString& folder : paths)
        if (QFileInfo::exists(folder + QStringLiteral("/Adwaita/index.theme")))
            fallback = QStringLiteral("Adwaita");
    const QString fallbackNow = QIcon::fallbackThemeName();
    if (fallbackNow.isEmpty() || fallbackNow == QLatin1String("hicolor"))
        QIcon::setFallbackThemeName(fallback);
    // A desktop that names no theme of its own leaves Qt with hicolor or none at all.
    const QString theme = QIcon::themeName();
    if (theme.isEmpty() || theme == QLatin1String("hicolor"))
        QIcon::setThemeName(fallback);
}

QIcon IconOfMimeType(const QMimeType& type) {
    if (!type.isValid())
        return {};
    UseFileTypeIconTheme();
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    return icon;
}
