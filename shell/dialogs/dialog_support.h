#pragma once

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QPushButton>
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

// The dialogs' "OK" and "Cancel" (and any `extra` buttons), labelled from the string table and
// named "ok" and "cancel"; the caller places the box and connects it.
inline QDialogButtonBox*
OkCancelButtons(QDialog* dialog,
                QDialogButtonBox::StandardButtons extra = QDialogButtonBox::NoButton) {
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | extra, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(TableText(IDS_MSGDLG_BUTTON_OK));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ok"));
    buttons->button(QDialogButtonBox::Cancel)->setText(TableText(IDS_MSGDLG_BUTTON_CANCEL));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancel"));
    return buttons;
}

// A button labelled from the string table and named `name`; Enter presses it only when it is
// made the default.
inline QPushButton* DialogButton(QWidget* parent, unsigned textId, const char* name) {
    auto* button = new QPushButton(TableText(textId), parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}
