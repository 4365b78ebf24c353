#pragma once

#include <QHash>
#include <QIcon>
#include <string>
#include <unordered_map>

#include "sitemap/tree_control.h"

class QTreeWidget;
class QTreeWidgetItem;

// The site map's tree control over a QTreeWidget (one column). Handles are numbers of our own,
// never item addresses: a handle whose item went with an ancestor is simply no longer in the
// table, so every operation given it does nothing, as ITreeControl requires. Siblings are kept
// in order of their texts without regard to case.
//
// The widget must not be given items by anyone else. User-interface thread only.
class CQtTreeControl : public ITreeControl {
public:
    explicit CQtTreeControl(QTreeWidget& widget);
    CQtTreeControl(const CQtTreeControl&) = delete;
    CQtTreeControl& operator=(const CQtTreeControl&) = delete;

    void DeleteAllItems() override;
    HTREEITEM InsertItem(HTREEITEM parent, const TreeItemData& item) override;
    void DeleteItem(HTREEITEM item) override;
    bool GetItem(HTREEITEM item, TreeItemData& out) const override;
    void SetItemImages(HTREEITEM item, int image, int selectedImage) override;
    // Also moves the item to its place among its siblings for the new text.
    void SetItemText(HTREEITEM item, const std::string& text) override;
    HTREEITEM GetChildItem(HTREEITEM item) const override;
    HTREEITEM GetParentItem(HTREEITEM item) const override;
    void Expand(HTREEITEM item) override;

    // For the folder tree view.
    HTREEITEM HandleOf(const QTreeWidgetItem* item) const; // 0: none, or not one of ours
    QTreeWidgetItem* ItemOf(HTREEITEM item) const;         // null once the item is gone
    CFTP_Node* DataOf(HTREEITEM item) const;
    void SetItemData(HTREEITEM item, CFTP_Node* data);
    // True while Expand runs: the widget's expanded signal then comes from the site map, not the
    // user.
    bool IsExpanding() const { return m_expanding; }
    std::size_t Count() const { return m_entries.size(); }

private:
    struct Entry {
        QTreeWidgetItem* item = nullptr;
        std::string text;
        int image = 0;
        int selectedImage = 0;
        CFTP_Node* data = nullptr;
    };

    // Where a child with `text` goes among `parent`'s children: after every child whose text
    // does not come after it.
    int InsertPosition(const QTreeWidgetItem* parent, const std::string& text) const;
    // Drops the handles of `item` and everything under it.
    void Forget(QTreeWidgetItem* item);
    const QIcon& Icon(int image, int selectedImage);

    QTreeWidget& m_widget;
    std::unordered_map<HTREEITEM, Entry> m_entries;
    HTREEITEM m_next = 1;
    QHash<int, QIcon> m_icons;
    bool m_expanding = false;
};
