#pragma once

#include <QFontMetrics>
#include <QString>
#include <QWidget>
#include <string>

#include "shell/table_text.h"

// The dialogs were laid out in template units: a quarter of the font's average character width
// across and an eighth of its height down. These give the pixels for `widget`'s font.
inline int DialogUnitsX(const QWidget* widget, int units) {
    return units * widget->fontMetrics().averageCharWidth() / 4;
}
inline int DialogUnitsY(const QWidget* widget, int units) {
    return units * widget->fontMetrics().height() / 8;
}
