/*
 * Paints the idle logo at the top of the pane, scaled down where the pane is too small.
 */
#include "shell/panes/logo_info_entry.h"

#include <QPainter>
#include <QWidget>
#include <algorithm>

#include "shell/panes/pane_pictures.h"

CLogoInfoEntry::CLogoInfoEntry() : CInfoEntry(QString(), 0, false) {}

// A pane 300 wide gives 150 - 135 = 15.
int CLogoInfoEntry::PictureX(int paneWidth) {
    return paneWidth >= kLogoSize.width() ? paneWidth / 2 - kLogoSize.width() / 2 : 0;
}

QRect CLogoInfoEntry::PictureRect(QSize pane) {
    // The tighter side decides, and the cap at 1 prevents enlarging: a pane of 400 x 60 gives 0.5,
    // so the picture is 135 x 60 and starts at x = 132.
    const double scale = std::clamp(std::min(double(pane.width()) / kLogoSize.width(),
                                             double(pane.height()) / kLogoSize.height()),
                                    0.0, 1.0);
    if (scale >= 1.0)
        return {QPoint(PictureX(pane.width()), 0), kLogoSize};
    const QSize size(qRound(kLogoSize.width() * scale), qRound(kLogoSize.height() * scale));
    return {QPoint((pane.width() - size.width()) / 2, 0), size};
}

void CLogoInfoEntry::Draw(QPainter& painter, const QWidget& surface) const {
    painter.fillRect(QRect(QPoint(0, 0), surface.size()),
                     surface.palette().color(QPalette::Button));
    const QRect picture = PictureRect(surface.size());
    // A pane without width or height scales the picture to nothing.
    if (picture.isEmpty())
        return;
    painter.save();
    painter.translate(picture.topLeft());
    // DrawLogo works in the picture's full size, so the painter does the shrinking.
    painter.scale(double(picture.width()) / kLogoSize.width(),
                  double(picture.height()) / kLogoSize.height());
    DrawLogo(painter, QPoint(0, 0), surface.palette());
    painter.restore();
}
