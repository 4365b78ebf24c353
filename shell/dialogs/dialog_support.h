#pragma once

#include <QFontMetrics>
#include <QString>
#include <QWidget>
#include <string>

#include "common/string_table.h"

// The string-table text `id` for a widget.
inline QString DialogText(unsigned id) {
    const std::string_view text = LoadString(id);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The dialogs were laid out in template units: a quarter of the font's average character width
// across and an eighth of its height down. These give the pixels for `widget`'s font.
inline int DialogUnitsX(const QWidget* widget, int units) {
    return units * widget->fontMetrics().averageCharWidth() / 4;
}
inline int DialogUnitsY(const QWidget* widget, int units) {
    return units * widget->fontMetrics().height() / 8;
}
