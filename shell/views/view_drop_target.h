#pragma once

#include <QObject>
#include <functional>

#include "sitemap/tree_control.h"

class CnavloDoc;
class CnavloView;
class CFTP_FolderBase;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QPoint;

// The folder tree or the file list as a drop target. Local files dropped are sent to the server
// (into the current folder, or into the folder of the tree item under the drop point); an
// ftp:// address dropped (when no files come with it) starts a new connection to its folder.
// Nothing is taken while the comms thread is busy, nor from a drag that began in navlo itself.
// Watches the viewports given; the document (and the tree) must outlive it.
class CViewDropTarget : public QObject {
    Q_OBJECT

public:
    // `tree`: the folder tree this target belongs to; null for the file list. `frameCommand`
    // runs a command of the main window (posted: it runs once the drop is over).
    CViewDropTarget(CnavloDoc& doc, std::function<void(unsigned)> frameCommand,
                    CnavloView* tree = nullptr, QObject* parent = nullptr);

    // Takes the drags over `viewport`.
    void Watch(QWidget* viewport);
    // The tree item shown as the drop target, or 0.
    HTREEITEM Highlighted() const { return m_highlighted; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Answer { None, Files, Url };

    void DragEnter(QDragEnterEvent* event);
    void DragMove(QDragMoveEvent* event);
    void Drop(QDropEvent* event);
    // The folder of the tree item at `position`, highlighting that item; null when none.
    CFTP_FolderBase* TreeFolderAt(const QPoint& position);
    void Highlight(HTREEITEM item);

    CnavloDoc& m_doc;
    std::function<void(unsigned)> m_frameCommand;
    CnavloView* m_tree;
    Answer m_answer = Answer::None;
    HTREEITEM m_highlighted = 0;
};
