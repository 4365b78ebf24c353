/*
 * Turns drags over a watched viewport into uploads or a new connection. The enter event reads the
 * dragged data and settles on one answer, which the move events only look up, so the data is not
 * parsed on each mouse move; the drop uses that answer up and reads the data once more. For the
 * tree, a move with files also finds the folder under the pointer and highlights it, and leaving
 * or dropping takes the highlight away.
 */
#include "shell/views/view_drop_target.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPalette>
#include <QTimer>

#include "common/command_ids.h"
#include "document/navlo_doc.h"
#include "shell/views/drop_contents.h"
#include "shell/views/navlo_view.h"

CViewDropTarget::CViewDropTarget(CnavloDoc& doc, std::function<void(unsigned)> frameCommand,
                                 CnavloView* tree, QObject* parent)
    : QObject(parent), m_doc(doc), m_frameCommand(std::move(frameCommand)), m_tree(tree) {}

void CViewDropTarget::Watch(QWidget* viewport) {
    // Without this Qt would deliver no drag events to the viewport, and the filter would see none.
    viewport->setAcceptDrops(true);
    viewport->installEventFilter(this);
}

// Returning true ends the event here, so the view's own drag handling does not run; other events
// pass on.
bool CViewDropTarget::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
        DragEnter(static_cast<QDragEnterEvent*>(event));
        return true;
    case QEvent::DragMove:
        DragMove(static_cast<QDragMoveEvent*>(event));
        return true;
    case QEvent::DragLeave:
        Highlight(0);
        return true;
    case QEvent::Drop:
        Drop(static_cast<QDropEvent*>(event));
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}

// Files win over an address, but only while a current folder is set; without one, an address in
// the same data can still be taken.
void CViewDropTarget::DragEnter(QDragEnterEvent* event) {
    m_answer = Answer::None;
    // A drag of navlo's own (its file list's files) is not sent back to the server.
    if (m_doc.IsCommsIdle() && event->source() == nullptr && event->mimeData()) {
        const DropContents contents = ReadDropContents(*event->mimeData());
        if (!contents.files.empty() && m_doc.GetCurrentFolder() != nullptr)
            m_answer = Answer::Files;
        else if (!contents.url.empty())
            m_answer = Answer::Url;
    }
    if (m_answer == Answer::None) {
        event->ignore();
        return;
    }
    // Copy tells the dragging program to keep its originals; a move could make it delete them.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void CViewDropTarget::DragMove(QDragMoveEvent* event) {
    bool accept = m_answer != Answer::None;
    // The lookup also moves the highlight. An address needs no folder under the pointer.
    if (accept && m_tree && m_answer == Answer::Files)
        accept = TreeFolderAt(event->position().toPoint()) != nullptr;
    if (!accept) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void CViewDropTarget::Drop(QDropEvent* event) {
    // Looked up before the highlight is cleared, because the lookup itself sets it.
    CFTP_FolderBase* treeFolder =
        m_tree && m_answer == Answer::Files ? TreeFolderAt(event->position().toPoint()) : nullptr;
    Highlight(0);
    const Answer answer = std::exchange(m_answer, Answer::None);
    if (answer == Answer::None || event->mimeData() == nullptr) {
        event->ignore();
        return;
    }
    const DropContents contents = ReadDropContents(*event->mimeData());
    if (answer == Answer::Files) {
        CFTP_FolderBase* folder = m_tree ? treeFolder : m_doc.GetCurrentFolder();
        if (folder == nullptr) {
            event->ignore();
            return;
        }
        // Each path as it is: a lower-cased path names no file on a case-sensitive disk.
        std::vector<std::string> files;
        for (const std::string& path : contents.files)
            if (QFileInfo(QString::fromStdString(path)).isFile()) // a folder is not a file to send
                files.push_back(path);
        m_doc.SendFilesTo(folder, files, false);
    } else {
        // The address of the folder the URL lies in: cut before its last "/".
        std::string url = contents.url;
        const std::size_t slash = url.rfind('/');
        if (slash != std::string::npos && slash > 0)
            url.erase(slash);
        // The timer runs a copy of the command from the event loop; with this object as its
        // context, Qt drops the call if the target is destroyed first.
        if (m_doc.ParseFtpUrl(url) && m_frameCommand)
            QTimer::singleShot(0, this,
                               [command = m_frameCommand] { command(Cmd::kNewConnection); });
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

CFTP_FolderBase* CViewDropTarget::TreeFolderAt(const QPoint& position) {
    CQtTreeControl& control = m_tree->TreeControl();
    const HTREEITEM item = control.HandleOf(m_tree->itemAt(position));
    CFTP_Node* node = control.DataOf(item);
    if (node == nullptr || !node->IsFolder()) {
        Highlight(0);
        return nullptr;
    }
    Highlight(item);
    return static_cast<CFTP_FolderBase*>(node);
}

void CViewDropTarget::Highlight(HTREEITEM item) {
    if (m_tree == nullptr || item == m_highlighted)
        return;
    CQtTreeControl& control = m_tree->TreeControl();
    if (QTreeWidgetItem* old = control.ItemOf(m_highlighted)) {
        // An empty value removes the item's own colour, so it is drawn with the view's defaults
        // again.
        old->setData(0, Qt::BackgroundRole, QVariant());
        old->setData(0, Qt::ForegroundRole, QVariant());
    }
    m_highlighted = item;
    if (QTreeWidgetItem* shown = control.ItemOf(item)) {
        shown->setBackground(0, m_tree->palette().brush(QPalette::Highlight));
        shown->setForeground(0, m_tree->palette().brush(QPalette::HighlightedText));
    }
}
