#pragma once

#include <QRect>

#include "shell/panes/info_entry.h"

// The idle picture: the program's emblem and name on the button-face colour.
class CLogoInfoEntry : public CInfoEntry {
public:
    CLogoInfoEntry();

    // Centred when the pane is at least as wide as the picture, else at the left edge.
    static int PictureX(int paneWidth);
    // Where the picture goes in a pane of `pane`: at its own size at the top, centred as
    // PictureX says, or made smaller to fit a pane lower or narrower than it (the top row of
    // the main window is lower), so that it is never cut.
    static QRect PictureRect(QSize pane);

    void Draw(QPainter& painter, const QWidget& surface) const override;
    // Nothing to scroll to: the picture fits the pane.
    QSize Extent() const override { return {}; }
    QStringList BodyLines() const override { return {}; }
};
