/*
 * Encodes a drawn image as PNG in memory and returns the bytes by length, since they contain
 * zeros.
 */
#include "setup/window/program_icon.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include "shell/panes/pane_pictures.h"

std::string ProgramIconPng() {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ProgramIconImage(48).save(&buffer, "PNG");
    return std::string(png.constData(), static_cast<std::size_t>(png.size()));
}
