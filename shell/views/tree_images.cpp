/*
 * Turns an image index into a 16-pixel pixmap from the application's style and pairs two of them
 * into an icon. TreeItemIcon asks TreeImagePixmap for each state; that refuses an index out of
 * range, then Draw picks the style's picture and passes some of them through Greyed. Nothing is
 * cached here, so each call draws again.
 */
#include "shell/views/tree_images.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

#include "sitemap/tree_control.h"

namespace {

constexpr int kImageSize = 16;
constexpr int kImageCount = 9;

QPixmap Greyed(const QPixmap& source) {
    // QPainter cannot paint on a null pixmap, so a missing picture is handed back as it is.
    if (source.isNull())
        return source;
    QPixmap out(source.size());
    // Without the same ratio a 32-pixel source at ratio 2 would cover only a quarter of the copy.
    out.setDevicePixelRatio(source.devicePixelRatio());
    // A new pixmap's pixels are undefined until filled, and the half-transparent drawing would let
    // them show.
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setOpacity(0.45);
    painter.drawPixmap(0, 0, source);
    return out;
}

QPixmap Draw(int image) {
    QStyle* style = QApplication::style();
    // Not every style draws every picture: a link falls back to a folder, an open one to a
    // closed one.
    auto standard = [&](QStyle::StandardPixmap which) {
        // For SP_DirLinkOpenIcon the order tried is open link, closed link, folder.
        for (QStyle::StandardPixmap candidate :
             {which, which == QStyle::SP_DirLinkOpenIcon ? QStyle::SP_DirLinkIcon : which,
              which == QStyle::SP_DirLinkIcon || which == QStyle::SP_DirLinkOpenIcon
                  ? QStyle::SP_DirIcon
                  : which,
              QStyle::SP_DirIcon}) {
            const QPixmap pixmap = style->standardIcon(candidate).pixmap(kImageSize, kImageSize);
            if (!pixmap.isNull())
                return pixmap;
        }
        return QPixmap();
    };
    using namespace TreeImage;
    switch (image) {
    case kServer:
        return standard(QStyle::SP_DriveNetIcon);
    case kFolder:
        return standard(QStyle::SP_DirClosedIcon);
    case kFolderSelected:
        return standard(QStyle::SP_DirOpenIcon);
    case kLink:
        return standard(QStyle::SP_DirLinkIcon);
    case kLinkSelected:
        return standard(QStyle::SP_DirLinkOpenIcon);
    case kFolderNew:
        return Greyed(standard(QStyle::SP_DirClosedIcon));
    case kLinkNew:
        return Greyed(standard(QStyle::SP_DirLinkIcon));
    case kFolderNewSelected:
        return Greyed(standard(QStyle::SP_DirOpenIcon));
    case kLinkNewSelected:
        return Greyed(standard(QStyle::SP_DirLinkOpenIcon));
    default:
        return {};
    }
}

} // namespace

QPixmap TreeImagePixmap(int image) {
    return image >= 0 && image < kImageCount ? Draw(image) : QPixmap();
}

QIcon TreeItemIcon(int image, int selectedImage) {
    QIcon icon;
    icon.addPixmap(TreeImagePixmap(image), QIcon::Normal);
    icon.addPixmap(TreeImagePixmap(selectedImage), QIcon::Selected);
    return icon;
}
