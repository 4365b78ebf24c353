/*
 * Keeps the tree as a map from handle to item, where each item holds its parent's handle and the
 * ordered handles of its children, and m_top holds the items that have no parent. Inserting and
 * deleting change the map and one sibling list together, so a handle found in a list also has an
 * entry in the map; the unchecked at() calls rely on this. Handle 0 stands for the top level and
 * is never given to an item, which lets it also mean "none" in results.
 */
#include "tests/support/memory_tree.h"

#include <algorithm>

#include "sitemap/name_compare.h"

// The handle counter is not reset, so handles from before the clearing stay unknown afterwards.
void CMemoryTree::DeleteAllItems() {
    m_items.clear();
    m_top.clear();
}

HTREEITEM CMemoryTree::InsertItem(HTREEITEM parent, const TreeItemData& item) {
    std::vector<HTREEITEM>* siblings = &m_top;
    if (parent != 0) {
        auto it = m_items.find(parent);
        if (it == m_items.end())
            return 0;
        siblings = &it->second.children;
    }
    // Taken only once the parent is known to exist, so a refused insert uses up no handle.
    const HTREEITEM handle = m_next++;
    Item entry;
    entry.parent = parent;
    entry.data = item;
    // Finds the first sibling that sorts after the new text, so equal texts stay in order of
    // insertion: "b" added to "A", "B", "C" lands between "B" and "C".
    auto at = std::find_if(siblings->begin(), siblings->end(), [&](HTREEITEM other) {
        return CompareNoCase(m_items.at(other).data.text, item.text) > 0;
    });
    siblings->insert(at, handle);
    m_items.emplace(handle, std::move(entry));
    return handle;
}

void CMemoryTree::DeleteItem(HTREEITEM item) {
    auto it = m_items.find(item);
    if (it == m_items.end())
        return;
    // A copy, because each recursive call removes its child from this item's own list while the
    // loop runs.
    const std::vector<HTREEITEM> children = it->second.children;
    for (HTREEITEM child : children)
        DeleteItem(child);
    it = m_items.find(item);
    std::vector<HTREEITEM>& siblings =
        it->second.parent ? m_items.at(it->second.parent).children : m_top;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), item), siblings.end());
    m_items.erase(it);
}

bool CMemoryTree::GetItem(HTREEITEM item, TreeItemData& out) const {
    auto it = m_items.find(item);
    if (it == m_items.end())
        return false;
    out = it->second.data;
    // Only the caller's copy is cut: a stored text of 300 characters reads as 256 here, but whole
    // in ChildTexts() and Outline().
    if (out.text.size() > 256)
        out.text.resize(256);
    return true;
}

void CMemoryTree::SetItemImages(HTREEITEM item, int image, int selectedImage) {
    if (auto it = m_items.find(item); it != m_items.end()) {
        it->second.data.image = image;
        it->second.data.selectedImage = selectedImage;
    }
}

// The item keeps its place among its siblings, since the order is decided only on insertion.
void CMemoryTree::SetItemText(HTREEITEM item, const std::string& text) {
    if (auto it = m_items.find(item); it != m_items.end())
        it->second.data.text = text;
}

HTREEITEM CMemoryTree::GetChildItem(HTREEITEM item) const {
    if (item == 0)
        return m_top.empty() ? 0 : m_top.front();
    auto it = m_items.find(item);
    if (it == m_items.end() || it->second.children.empty())
        return 0;
    return it->second.children.front();
}

HTREEITEM CMemoryTree::GetParentItem(HTREEITEM item) const {
    auto it = m_items.find(item);
    return it == m_items.end() ? 0 : it->second.parent;
}

void CMemoryTree::Expand(HTREEITEM item) {
    if (auto it = m_items.find(item); it != m_items.end())
        it->second.expanded = true;
}

bool CMemoryTree::IsExpanded(HTREEITEM item) const {
    auto it = m_items.find(item);
    return it != m_items.end() && it->second.expanded;
}

std::vector<HTREEITEM> CMemoryTree::Children(HTREEITEM item) const {
    if (item == 0)
        return m_top;
    auto it = m_items.find(item);
    return it == m_items.end() ? std::vector<HTREEITEM>{} : it->second.children;
}

std::vector<std::string> CMemoryTree::ChildTexts(HTREEITEM item) const {
    std::vector<std::string> texts;
    for (HTREEITEM child : Children(item))
        texts.push_back(m_items.at(child).data.text);
    return texts;
}

// Writes a parent before its children, two spaces per level, so an item at depth 2 starts after
// four spaces.
void CMemoryTree::Outline(HTREEITEM item, int depth, std::string& out) const {
    const Item& entry = m_items.at(item);
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += entry.data.text + " " + std::to_string(entry.data.image) + "/" +
           std::to_string(entry.data.selectedImage) + "\n";
    for (HTREEITEM child : entry.children)
        Outline(child, depth + 1, out);
}

std::string CMemoryTree::Outline() const {
    std::string out;
    for (HTREEITEM item : m_top)
        Outline(item, 0, out);
    return out;
}
