/*
 * Paints a padlock once, at construction, from the widget's font height, palette and pixel ratio,
 * and uses it as the label's picture. After that SetEncrypted only shows or hides the label, which
 * starts hidden.
 */
#include "shell/panes/lock_pane.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>

#include "shell/table_text.h"

namespace {

// A padlock drawn to the font's height, so that it needs no image file and suits any theme.
QPixmap LockPicture(const QWidget* widget) {
    const int size = std::max(12, widget->fontMetrics().height());
    const qreal ratio = widget->devicePixelRatioF();
    // The pixmap is allocated in device pixels but painted in logical ones: size 16 at ratio 2
    // gives 32 by 32 pixels, which keeps the edges sharp.
    QPixmap picture(QSize(size, size) * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = widget->palette().color(QPalette::WindowText);
    // The shapes are laid out on a grid of 16 units; at size 24 a unit is 1.5 pixels.
    const qreal unit = size / 16.0;
    // The shackle, then the body over its ends.
    painter.setPen(QPen(colour, 1.8 * unit));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(4.5 * unit, 1.5 * unit, 7 * unit, 10 * unit), 3.5 * unit,
                            3.5 * unit);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(2.5 * unit, 7 * unit, 11 * unit, 8 * unit), 1.5 * unit,
                            1.5 * unit);
    // The keyhole takes the window's colour, so it looks cut out of the body.
    painter.setBrush(widget->palette().color(QPalette::Window));
    painter.drawEllipse(QPointF(8 * unit, 10.5 * unit), 1.3 * unit, 1.3 * unit);
    return picture;
}

} // namespace

CLockPane::CLockPane(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("lock"));
    setPixmap(LockPicture(this));
    setToolTip(TableText(IDS_LOCK_TOOLTIP));
    setAccessibleName(TableText(IDS_LOCK_TOOLTIP));
    setVisible(false);
}

void CLockPane::SetEncrypted(bool encrypted) {
    setVisible(encrypted);
}
