#pragma once

#include <map>
#include <string>
#include <vector>

#include "sitemap/tree_control.h"

// A tree control in memory, for tests: keeps its items as a real control does (sorted by text
// without regard to case, handles never reused, stale handles ignored) so that the site map's
// tree work can be checked item by item.
class CMemoryTree : public ITreeControl {
public:
    void DeleteAllItems() override;
    HTREEITEM InsertItem(HTREEITEM parent, const TreeItemData& item) override;
    void DeleteItem(HTREEITEM item) override;
    bool GetItem(HTREEITEM item, TreeItemData& out) const override;
    void SetItemImages(HTREEITEM item, int image, int selectedImage) override;
    void SetItemText(HTREEITEM item, const std::string& text) override;
    HTREEITEM GetChildItem(HTREEITEM item) const override;
    HTREEITEM GetParentItem(HTREEITEM item) const override;
    void Expand(HTREEITEM item) override;

    bool Exists(HTREEITEM item) const { return m_items.count(item) != 0; }
    std::size_t Count() const { return m_items.size(); }
    std::vector<HTREEITEM> Children(HTREEITEM item) const;
    // The texts of the items under `item`, in display order.
    std::vector<std::string> ChildTexts(HTREEITEM item) const;
    // The whole tree as indented lines "text image/selected", for readable comparisons.
    std::string Outline() const;
    bool IsExpanded(HTREEITEM item) const;

private:
    struct Item {
        HTREEITEM parent = 0;
        TreeItemData data;
        std::vector<HTREEITEM> children;
        bool expanded = false;
    };
    void Outline(HTREEITEM item, int depth, std::string& out) const;

    std::map<HTREEITEM, Item> m_items;
    std::vector<HTREEITEM> m_top;
    HTREEITEM m_next = 1;
};
