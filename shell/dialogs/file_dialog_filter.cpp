/*
 * Turns a "|"-separated list of description and pattern fields into Qt's ";;"-separated name
 * filters. The string-table entry point merely looks up the text; the parser walks the fields in
 * pairs, so "Text (*.txt)|*.txt|All|*.*||" gives "Text (*.txt);;All (*)".
 */
#include "shell/dialogs/file_dialog_filter.h"

#include <QRegularExpression>
#include <QStringList>

#include "shell/table_text.h"

QString FileDialogFilter(unsigned filterId) {
    return FileDialogFilterFrom(TableText(filterId));
}

QString FileDialogFilterFrom(const QString& text) {
    const QStringList fields = text.split(QLatin1Char('|'));
    QStringList filters;
    // The closing "||" yields empty fields, which the description test skips.
    for (qsizetype i = 0; i < fields.size(); i += 2) {
        QString description = fields[i].trimmed();
        if (description.isEmpty())
            continue;
        description.remove(QRegularExpression(QStringLiteral("\\s*\\([^)]*\\)$")));
        QStringList patterns;
        // A last description without a pattern field gets an empty one, which ends up as "*".
        const QString field = i + 1 < fields.size() ? fields[i + 1] : QString();
        for (QString pattern : field.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            pattern = pattern.trimmed();
            patterns << (pattern == QStringLiteral("*.*") ? QStringLiteral("*") : pattern);
        }
        patterns.removeAll(QString());
        if (patterns.isEmpty())
            patterns << QStringLiteral("*");
        filters << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                       QLatin1Char(')');
    }
    return filters.isEmpty() ? QStringLiteral("(*)") : filters.join(QStringLiteral(";;"));
}
