/*
 * Tries the bytes as UTF-8 first and rereads the whole text as Latin-1 on any error.
 */
#include "shell/panes/server_text.h"

#include <QByteArrayView>
#include <QStringDecoder>

QString DecodeServerText(std::string_view bytes) {
    const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // Stateless makes a character cut off at the end count as an error too.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(view);
    if (decoder.hasError())
        return QString::fromLatin1(view);
    return text;
}
