#include "shell/shared/file_drag.h"

#include <QCoreApplication>
#include <QDrag>
#include <QEvent>
#include <QPointer>
#include <QTimer>

#include "platform/qt/xdnd_direct_save.h"
#include "shell/shared/file_group_source.h"

namespace {

// A drag whose data outlives every request for it. The platform deletes the drag (and with it
// the data) when it thinks the drop is over: on X11 when the target says it has finished,
// which a target that gave up waiting says while the data is still being fetched for it,
// inside a wait that handles events. Such a deletion is held back until the last request has
// ended.
class CFileDrag : public QDrag {
public:
    CFileDrag(QObject* source, CFileGroupSource* data) : QDrag(source), m_data(data) {
        setMimeData(data);
        data->SetRequestsEnded([this] {
            if (m_deleteHeld)
                QTimer::singleShot(0, qApp, [drag = QPointer<CFileDrag>(this)] {
                    if (drag)
                        drag->DeleteNowOrLater();
                });
        });
        if (CXdndDirectSave::Available())
            data->OfferDirectSave(&m_directSave);
    }
    ~CFileDrag() override {
        m_directSave.Withdraw();
        if (m_gone)
            QTimer::singleShot(0, qApp, std::move(m_gone));
    }

    void SetGone(std::function<void()> gone) { m_gone = std::move(gone); }

    // Names the file on the window that owns the drag, once the platform has made it that.
    void OfferDirectSave() {
        CFileContentsItem* first = m_data->Item(0);
        if (first == nullptr || !m_directSave.Offer(first->Name()))
            m_data->OfferDirectSave(nullptr);
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::DeferredDelete && m_data->RequestsRunning() > 0) {
            m_deleteHeld = true;
            return true;
        }
        return QDrag::event(event);
    }

private:
    void DeleteNowOrLater() {
        if (m_data->RequestsRunning() > 0)
            return; // a new request came meanwhile; its end comes back here
        delete this;
    }

    CFileGroupSource* m_data; // owned by QDrag
    CXdndDirectSave m_directSave;
    bool m_deleteHeld = false;
    std::function<void()> m_gone;
};

} // namespace

Qt::DropAction ExecFileDrag(QObject* source, CFileGroupSource* data, const QPixmap& image,
                            const QPoint& hotspot, std::function<void()> gone) {
    // The platform owns the drag from here and deletes it once the drop target is done with
    // the data, which on X11 is after exec has returned.
    auto* drag = new CFileDrag(source, data);
    drag->SetGone(std::move(gone));
    if (!image.isNull()) {
        drag->setPixmap(image);
        drag->setHotSpot(hotspot);
    }
    // The first thing the drag's own event loop does: by then the drag has its window.
    QTimer::singleShot(0, drag, [drag] { drag->OfferDirectSave(); });
    return drag->exec(Qt::MoveAction, Qt::MoveAction);
}
