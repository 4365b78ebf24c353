#include "shell/shared/file_drag.h"

#include <QDrag>

#include "shell/shared/file_group_source.h"

Qt::DropAction ExecFileDrag(QObject* source, CFileGroupSource* data, const QPixmap& image,
                            const QPoint& hotspot) {
    auto* drag = new QDrag(source);
    drag->setMimeData(data);
    if (!image.isNull()) {
        drag->setPixmap(image);
        drag->setHotSpot(hotspot);
    }
    const Qt::DropAction action = drag->exec(Qt::MoveAction, Qt::MoveAction);
    // The drag and its data go once the events of the drop are over.
    drag->deleteLater();
    return action;
}
