#pragma once

#include <QPixmap>
#include <QPoint>
#include <Qt>
#include <functional>

class CFileGroupSource;
class QObject;

// Drags remote files out of `source` until the drop or cancel, with `image` under the cursor
// (the cursor at `hotspot` in it; a null image shows the platform's cursors alone). Only the
// move effect is offered; on X11 the X direct-save protocol is offered as well. Takes `data`,
// which lives until the drop target has finished with it (on X11 that is after this returns)
// and no request for it is being answered; `gone`, if given, is called (from the event loop)
// once the drag and its data have gone. Returns the effect the drop target chose.
Qt::DropAction ExecFileDrag(QObject* source, CFileGroupSource* data, const QPixmap& image,
                            const QPoint& hotspot, std::function<void()> gone = {});
