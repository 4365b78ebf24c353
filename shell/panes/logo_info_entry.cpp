/*
 * Paints the idle entry, which has no heading, icon or text, as a picture of fixed size on a plain
 * background.
 */
#include "shell/panes/logo_info_entry.h"

#include <QPainter>
#include <QWidget>

#include "shell/panes/pane_pictures.h"

CLogoInfoEntry::CLogoInfoEntry() : CInfoEntry(QString(), 0, false) {}

int CLogoInfoEntry::PictureX(int paneWidth) {
    return paneWidth >= kLogoSize.width() ? paneWidth / 2 - kLogoSize.width() / 2 : 0;
}

QSize CLogoInfoEntry::Extent() const {
    return kLogoSize;
}

void CLogoInfoEntry::Draw(QPainter& painter, const QWidget& surface) const {
    // In a pane smaller than the picture the fill still covers the parts reached by scrolling.
    const QSize area = surface.size().expandedTo(kLogoSize);
    painter.fillRect(QRect(QPoint(0, 0), area), surface.palette().color(QPalette::Button));
    DrawLogo(painter, QPoint(PictureX(surface.width()), 0), surface.palette());
}
