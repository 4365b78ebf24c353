#pragma once

#include "shell/panes/info_entry.h"

// The idle picture: the program's emblem and name on the button-face colour.
class CLogoInfoEntry : public CInfoEntry {
public:
    CLogoInfoEntry();

    // Centred when the pane is at least as wide as the picture, else at the left edge.
    static int PictureX(int paneWidth);

    void Draw(QPainter& painter, const QWidget& surface) const override;
    QSize Extent() const override;
    QStringList BodyLines() const override { return {}; }
};
