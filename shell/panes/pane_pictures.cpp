/*
 * Paints the panes' pictures in code, except for the folder, server and file icons, which come
 * from the widget style. Larger pictures are put together from smaller ones: the sheet serves the
 * copy icon and the transfer picture, and the emblem serves both the logo and the program icon.
 * DrawSheet and DrawArrow leave their pen and brush set, so their callers save and restore the
 * painter around them.
 */
#include "shell/panes/pane_pictures.h"

#include <algorithm>

#include <QIcon>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QStyle>
#include <QtMath>

#include "common/string_table.h"
#include "sitemap/document_host.h"

namespace {

constexpr int kTransferIconStyle = 187;

// A sheet of paper with a folded corner.
void DrawSheet(QPainter& painter, const QRectF& sheet, const QColor& fill) {
    // A sheet 15 wide with its right edge at 16.5 has a fold of 4.5, so the slanted corner starts
    // at x 12.
    const qreal fold = sheet.width() * 0.3;
    QPainterPath path;
    path.moveTo(sheet.topLeft());
    path.lineTo(sheet.right() - fold, sheet.top());
    path.lineTo(sheet.right(), sheet.top() + fold);
    path.lineTo(sheet.bottomRight());
    path.lineTo(sheet.bottomLeft());
    path.closeSubpath();
    painter.setPen(QPen(QColor(60, 60, 60), 1));
    painter.setBrush(fill);
    painter.drawPath(path);
    // These two lines are the inner edges of the turned-down corner; the outline has already drawn
    // the slanted one.
    painter.drawLine(QPointF(sheet.right() - fold, sheet.top()),
                     QPointF(sheet.right() - fold, sheet.top() + fold));
    painter.drawLine(QPointF(sheet.right() - fold, sheet.top() + fold),
                     QPointF(sheet.right(), sheet.top() + fold));
}

void DrawArrow(QPainter& painter, QPointF from, QPointF to, const QColor& colour) {
    painter.setPen(QPen(colour, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(from, to);
    // `back` is a unit vector from the tip towards the tail, so the two ends must differ. From (8,
    // 25) to (13, 25) it is (-1, 0), `side` is (0, -1), and the strokes of the head end at (8, 21)
    // and (8, 29).
    const QPointF back = (from - to) / std::hypot(from.x() - to.x(), from.y() - to.y());
    const QPointF side(-back.y(), back.x());
    painter.drawLine(to, to + back * 5 + side * 4);
    painter.drawLine(to, to + back * 5 - side * 4);
}

// Two sheets and an arrow between them: the transfer heading's icon.
void DrawCopyIcon(QPainter& painter, QPoint topLeft) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(topLeft);
    // The half coordinates centre the one-pixel outline on whole pixels, which keeps it sharp
    // under antialiasing.
    DrawSheet(painter, QRectF(1.5, 1.5, 15, 20), QColor(255, 255, 240));
    DrawSheet(painter, QRectF(15.5, 10.5, 15, 20), QColor(255, 255, 240));
    DrawArrow(painter, QPointF(8, 25), QPointF(13, 25), QColor(0, 100, 0));
    painter.restore();
}

} // namespace

// Must accept the same styles as the switch in DrawPaneIcon: CInfoEntry indents its heading for
// each style accepted here, and one without a case would leave a blank space.
bool HasPaneIcon(int style) {
    return style == INFO_FOLDER || style == INFO_SERVER || style == INFO_VIEWER ||
           style == kTransferIconStyle;
}

void DrawPaneIcon(QPainter& painter, const QStyle* style, int iconStyle, QPoint topLeft) {
    QStyle::StandardPixmap pixmap;
    switch (iconStyle) {
    case INFO_FOLDER:
        pixmap = QStyle::SP_DirIcon;
        break;
    case INFO_SERVER:
        pixmap = QStyle::SP_DriveNetIcon;
        break;
    case INFO_VIEWER:
        pixmap = QStyle::SP_FileIcon;
        break;
    case kTransferIconStyle:
        // This icon is painted here, not taken from the style, so it returns before `pixmap`,
        // still unset, is used.
        DrawCopyIcon(painter, topLeft);
        return;
    default:
        return;
    }
    const QIcon icon = style->standardIcon(pixmap);
    icon.paint(&painter, QRect(topLeft, QSize(kPaneIconSize, kPaneIconSize)));
}

void DrawTransferPicture(QPainter& painter, QPoint topLeft, const QPalette& palette) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(topLeft);
    // Speed lines behind a sheet moving to the right.
    painter.setPen(QPen(palette.color(QPalette::Dark), 2, Qt::SolidLine, Qt::RoundCap));
    // The lines start at x 6, 12 and 18 and all end at 40, so each is shorter than the one above.
    for (int i = 0; i < 3; ++i) {
        const qreal y = 10 + i * 6;
        painter.drawLine(QPointF(6 + i * 6, y), QPointF(40, y));
    }
    DrawSheet(painter, QRectF(46.5, 3.5, 22, 27), QColor(255, 255, 240));
    // DrawSheet has replaced the pen. The four text lines lie at y 14, 18, 22 and 26, inside the
    // sheet.
    painter.setPen(QPen(QColor(90, 90, 160), 1));
    for (int i = 0; i < 4; ++i)
        painter.drawLine(QPointF(50, 14 + i * 4), QPointF(64, 14 + i * 4));
    painter.restore();
}

void DrawEmblem(QPainter& painter, const QRectF& box) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Painter transforms apply to a point in reverse order: it is shifted by (-18, -11), scaled,
    // then moved to the box. In a box of 32, the drawing's middle (68, 61) becomes (50, 50) and
    // lands at (16, 16).
    painter.translate(box.topLeft());
    painter.scale(box.width() / 100.0, box.height() / 100.0);
    painter.translate(-18, -11); // the drawing below spans (18, 11) to (118, 111)

    // A globe with a folder in front of it: servers and the files on them.
    const QRectF globe(20, 16, 88, 88);
    // The gradient's centre lies up and to the left of the globe's, which makes the light seem to
    // come from there.
    QRadialGradient sea(globe.center() - QPointF(18, 18), globe.width() * 0.7);
    sea.setColorAt(0, QColor(120, 180, 235));
    sea.setColorAt(1, QColor(30, 80, 160));
    painter.setPen(QPen(QColor(20, 50, 110), 1.5));
    painter.setBrush(sea);
    painter.drawEllipse(globe);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(220, 235, 255, 160), 1.2));
    painter.drawEllipse(globe.adjusted(22, 0, -22, 0));
    painter.drawLine(QPointF(globe.center().x(), globe.top()),
                     QPointF(globe.center().x(), globe.bottom()));
    for (const qreal dy : {-22.0, 0.0, 22.0}) {
        const qreal y = globe.center().y() + dy;
        // Half the chord at that height, so the parallels end on the globe's edge: 44 at the
        // middle and about 38.1 at 22 above or below. The 44 is the globe's radius and has to
        // follow its size.
        const qreal half = std::sqrt(44.0 * 44.0 - dy * dy);
        painter.drawLine(QPointF(globe.center().x() - half, y),
                         QPointF(globe.center().x() + half, y));
    }

    QPainterPath folder;
    folder.moveTo(62, 66);
    folder.lineTo(78, 66);
    folder.lineTo(83, 72);
    folder.lineTo(116, 72);
    folder.lineTo(116, 106);
    folder.lineTo(62, 106);
    folder.closeSubpath();
    painter.setPen(QPen(QColor(140, 100, 10), 1.5));
    painter.setBrush(QColor(250, 205, 80));
    painter.drawPath(folder);
    DrawArrow(painter, QPointF(74, 90), QPointF(104, 90), QColor(0, 110, 0));
    painter.restore();
}

QImage ProgramIconImage(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, and the emblem does not cover them all.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    DrawEmblem(painter, QRectF(0, 0, size, size));
    return image;
}

namespace {

// The program's icon, drawn at a size when that size is asked for. Drawing every size at once
// cost each start several milliseconds, also when no desktop shows the window's icon.
class CProgramIconEngine : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        // A rectangle that is not square stretches the emblem, while pixmap() below keeps it
        // square by using the shorter side.
        DrawEmblem(*painter, QRectF(rect));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        return QPixmap::fromImage(ProgramIconImage(std::min(size.width(), size.height())));
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        // These sizes are only offered for choice; nothing is drawn until one is asked for.
        for (const int side : {16, 24, 32, 48, 64, 128, 256})
            sizes.append(QSize(side, side));
        return sizes;
    }
    // The engine has no data of its own, so a new one is a full copy.
    QIconEngine* clone() const override { return new CProgramIconEngine; }
};

} // namespace

QIcon ProgramIcon() {
    // The QIcon takes ownership of the engine.
    return QIcon(new CProgramIconEngine);
}

void DrawLogo(QPainter& painter, QPoint topLeft, const QPalette& palette) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(topLeft);
    // The box matches the emblem's own coordinates, so it is drawn unscaled.
    DrawEmblem(painter, QRectF(18, 11, 100, 100));

    QFont name = painter.font();
    name.setBold(true);
    name.setPixelSize(26);
    painter.setFont(name);
    painter.setPen(palette.color(QPalette::ButtonText));
    const QString program = QString::fromUtf8(LoadString(IDS_PANE_PROGRAM_NAME));
    // The name starts 4 pixels right of the emblem, which ends at 118, and wraps within the
    // remaining width.
    painter.drawText(QRectF(122, 0, kLogoSize.width() - 122, kLogoSize.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, program);
    painter.restore();
}

void DrawSpinnerFrame(QPainter& painter, const QRect& area, int frame, int frameCount) {
    painter.save();
    // On the pane's own background: the spinner is a picture, not a hole in the window.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(QRectF(area).center());
    // Twelve dots round a circle; the bright one leads, the others fade behind it.
    constexpr int kDots = 12;
    const qreal radius = std::min(area.width(), area.height()) * 0.34;
    // The leading dot's angle: frame 3 of 12 gives 90 degrees. The lower limit of 1 prevents a
    // division by zero.
    const qreal turn = 360.0 * frame / std::max(1, frameCount);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < kDots; ++i) {
        // Each dot lies 30 degrees behind the one before it.
        const qreal angle = qDegreesToRadians(turn - i * 360.0 / kDots);
        // The leading dot is (20, 20, 249); the shade grows by 22 a dot up to the limit of 220, so
        // the last two share (220, 220, 182).
        const int shade = std::min(220, 20 + i * 22);
        painter.setBrush(QColor(shade, shade, 255 - shade / 3));
        // Angle 0 is at the top and angles grow clockwise, because y points down.
        const QPointF centre(radius * std::sin(angle), -radius * std::cos(angle));
        const qreal size = i == 0 ? 3.2 : 2.4;
        painter.drawEllipse(centre, size, size);
    }
    painter.restore();
}

void DrawStatusLamp(QPainter& painter, const QRect& area, bool lit, bool idleState) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Grey serves for an unlit lamp of either kind; idleState matters only when lit, choosing
    // green over amber.
    QColor core(170, 170, 170);
    QColor rim(120, 120, 120);
    if (lit && idleState) {
        core = QColor(40, 200, 40);
        rim = QColor(0, 110, 0);
    } else if (lit) {
        core = QColor(255, 170, 0);
        rim = QColor(170, 90, 0);
    }
    // The 3 pixels leave room for the rim: an area 14 high gives a lamp of 11.
    const qreal diameter = std::min(area.width(), area.height()) - 3;
    const QRectF lamp(QPointF(0, 0), QSizeF(diameter, diameter));
    QRadialGradient glow(lamp.center() - QPointF(diameter / 5, diameter / 5), diameter * 0.7);
    glow.setColorAt(0, core.lighter(150));
    glow.setColorAt(1, core);
    // The lamp and its gradient are both laid out at the origin, so moving the painter centres
    // them together.
    painter.translate(QRectF(area).center() - lamp.center());
    painter.setPen(QPen(rim, 1));
    painter.setBrush(glow);
    painter.drawEllipse(lamp);
    painter.restore();
}
