/*
 * Asks the shared MIME database about a made-up name, "ftptype" plus the extension, so no real
 * file is needed. The first match's comment is the answer; an empty one counts as not registered.
 */
#include "platform/qt/mime_file_type_registry.h"

#include <QMimeDatabase>

bool CMimeFileTypeRegistry::Describe(const std::string& extension, std::string& description) const {
    static const QMimeDatabase database;
    const QList<QMimeType> types = database.mimeTypesForFileName(QStringLiteral("ftptype") +
                                                                 QString::fromStdString(extension));
    if (types.isEmpty())
        return false;
    const QString comment = types.first().comment();
    if (comment.isEmpty())
        return false;
    description = comment.toStdString();
    return true;
}
