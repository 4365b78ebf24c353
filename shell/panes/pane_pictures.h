#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QIcon;
class QImage;
class QPainter;
class QRectF;
class QPalette;
class QStyle;

// The pictures of the panes, painted with QPainter. They stand in for the bitmaps of the
// original design and its shared 256-colour palette, which today's true-colour displays do not
// need.

// Icons of the information pane's headings, by display style (183 folder, 185 server,
// 186 viewed file, 187 transfer). 32 x 32 pixels.
constexpr int kPaneIconSize = 32;
bool HasPaneIcon(int style);
void DrawPaneIcon(QPainter& painter, const QStyle* style, int iconStyle, QPoint topLeft);

// The picture that travels across the transfer display; it fits 80 x 32 pixels.
constexpr QSize kTransferPictureSize{80, 32};
void DrawTransferPicture(QPainter& painter, QPoint topLeft, const QPalette& palette);

// The program's emblem, a globe with a folder, scaled into `box`; and the program's icon made
// of it, at the sizes desktops ask for.
void DrawEmblem(QPainter& painter, const QRectF& box);
QImage ProgramIconImage(int size);
QIcon ProgramIcon();

// The idle picture: the program's emblem and name.
constexpr QSize kLogoSize{270, 120};
void DrawLogo(QPainter& painter, QPoint topLeft, const QPalette& palette);

// One frame of the busy animation, drawn into `area` (white background).
void DrawSpinnerFrame(QPainter& painter, const QRect& area, int frame, int frameCount);

// A status light: lit idle states green, lit busy states amber, unlit grey.
void DrawStatusLamp(QPainter& painter, const QRect& area, bool lit, bool idleState);
