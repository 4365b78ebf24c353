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
class QTimer;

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
    // The context menu of the selected item, or of `item` (the one under the pointer: its
    // commands act on it, and the selection stays), or null (no server); the caller owns it.
    QMenu* CreateContextMenu();
    QMenu* CreateContextMenu(HTREEITEM item);
    // How long the selection moved by keys must rest before its folder is shown.
    static constexpr int kKeyboardRestMs = 300;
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
    // The item the commands act on: the one a context menu was opened on, else the selected one.
    HTREEITEM TargetItem() const { return m_menuItem != 0 ? m_menuItem : SelectedItem(); }
    CFTP_FolderBase* SelectedFolder() const { return FolderOf(TargetItem()); }
    bool Idle() const;
    bool Recording() const;
    bool IsActive() const;
    // The user chose `item` (with the mouse, or with keys once they rest): the document makes
    // its folder current, or the selection goes back to `previous`.
    void OnSelectedByUser(HTREEITEM previous, HTREEITEM item);
    void OnKeysRested();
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
    HTREEITEM m_menuItem = 0; // while a context menu's command runs
    // The selection moved by keys: shown when the timer ends; `m_keysFrom` is where it began.
    QTimer* m_keyTimer = nullptr;
    HTREEITEM m_keysFrom = 0;
    // Each open editor with the item it was opened for, and the text it committed (none until
    // it commits, and none when it is cancelled).
    struct OpenEdit {
        HTREEITEM item = 0;
        std::optional<std::string> text;
    };
    std::map<QWidget*, OpenEdit> m_edits;
};
