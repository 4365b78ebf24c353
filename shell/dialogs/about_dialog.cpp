/*
 * Builds the box afresh on each call, runs it modally and returns nothing; the dialog lives on the
 * stack and owns its widgets, so they all go when the call ends.
 */
#include "shell/dialogs/about_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/dialogs/dialog_support.h"

void RunAboutDialog(QWidget* parent) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("aboutDialog"));
    dialog.setWindowTitle(TableText(IDS_ABOUT_CAPTION));

    auto* icon = new QLabel(&dialog);
    const int size = DialogUnitsY(&dialog, 20);
    // Passing the device pixel ratio keeps the icon sharp: 20 logical pixels at a ratio of 2 ask
    // for 40 device pixels.
    icon->setPixmap(
        QApplication::windowIcon().pixmap(QSize(size, size), dialog.devicePixelRatioF()));
    auto* version = new QLabel(TableText(IDS_ABOUT_TEXT), &dialog);
    version->setObjectName(QStringLiteral("version"));

    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* ok =
        buttons->addButton(TableText(IDS_MSGDLG_BUTTON_OK), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);

    auto* row = new QHBoxLayout;
    row->addWidget(icon);
    row->addSpacing(DialogUnitsX(&dialog, 8));
    row->addWidget(version, 1);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(row);
    layout->addWidget(buttons);
    // 217 by 55 dialog units is the least size; a longer text or a larger font makes the box grow.
    dialog.setFixedSize(
        dialog.sizeHint().expandedTo(QSize(DialogUnitsX(&dialog, 217), DialogUnitsY(&dialog, 55))));
    dialog.exec();
}
