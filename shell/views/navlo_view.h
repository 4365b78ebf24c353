#pragma once

#include <QTreeWidget>
#include <map>
#include <optional>
#include <string>

#include "shell/views/qt_tree_control.h"
#include "shell/views/view_callbacks.h"

class CnavloDoc;
class CFTP_FolderBase;
class CFTP_Node;
class QMenu;

// The folder tree: the server and its folders as the document draws them through the tree
// control. A click on a folder asks the document to make it current; the commands and the
// in-place edits of labels act on the selected item. The document must outlive the view.
class CnavloView : public QTreeWidget {
    Q_OBJECT

public:
    CnavloView(CnavloDoc& doc, CViewCallbacks callbacks, QWidget* parent = nullptr);
    // Takes the site map out of the tree control (the document then draws into none).
    ~CnavloView() override;

    // What the document draws into (CnavloDoc::ShowSiteMapIn).
    CQtTreeControl& TreeControl() { return m_tree; }

    // The document's update hints (UpdateHint).
    void OnUpdate(int hint, CFTP_Node* object);
    // Selects an item without asking the document (IDocumentHost::SelectTreeItem).
    void SelectItem(HTREEITEM item);
    HTREEITEM SelectedItem() const;

    // Whether a command of this view is enabled; nothing when the id is not this view's. Delete
    // (Cmd::kDelete) is this view's only while it has the focus.
    std::optional<bool> CommandState(unsigned id) const;
    // Runs an enabled command of this view; false when it is not this view's or is greyed.
    bool HandleCommand(unsigned id);

    // The item "New Folder" added that has not been named yet, or 0.
    HTREEITEM PendingNewFolder() const { return m_pendingNewFolder; }
    // The context menu the view would show now, or null (no server); the caller owns it.
    QMenu* CreateContextMenu();
    // Closes every open editor of a label without taking its text: a command acts on the
    // selection as it is, never on a name half typed.
    void CancelEdits();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    CFTP_FolderBase* FolderOf(HTREEITEM item) const;
    CFTP_FolderBase* SelectedFolder() const { return FolderOf(SelectedItem()); }
    bool Idle() const;
    bool Recording() const;
    bool IsActive() const;
    void OnSelectedByMouse(HTREEITEM previous, HTREEITEM item);
    void OnItemExpanded(QTreeWidgetItem* item);
    void ShowCurrentFolder(CFTP_FolderBase* folder);
    void RestoreLabel(CFTP_FolderBase* folder);
    void BeginNewFolder();
    // The end of an in-place edit of `item`; `text` is empty when it was cancelled.
    void EndLabelEdit(HTREEITEM item, const std::optional<std::string>& text);
    void ShowProperties(CFTP_Node* object);
    void RunFrameCommand(unsigned id);
    bool FrameCommandEnabled(unsigned id) const;

    CnavloDoc& m_doc;
    CViewCallbacks m_callbacks;
    CQtTreeControl m_tree;
    HTREEITEM m_pendingNewFolder = 0;
    // Each open editor with the item it was opened for, and the text it committed (none until
    // it commits, and none when it is cancelled).
    struct OpenEdit {
        HTREEITEM item = 0;
        std::optional<std::string> text;
    };
    std::map<QWidget*, OpenEdit> m_edits;
};
