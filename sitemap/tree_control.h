#pragma once

#include <cstdint>
#include <string>

class CFTP_Node;

// Handle of an item in the folder tree control; 0 means none.
using HTREEITEM = std::uintptr_t;

// One item's contents as the site map reads and writes them.
struct TreeItemData {
    std::string text; // at most 256 characters are read back
    int image = 0;
    int selectedImage = 0;
    CFTP_Node* data = nullptr;
};

// The folder tree control the site map draws itself into. The windows implement it over their
// tree widget; tests use an in-memory tree.
//
// Contract: handles are never reused while the control lives, and an operation given a handle
// that is no longer in the control (it went with an ancestor) does nothing and reports none.
// The site map relies on that: deleting an item deletes the items under it, whose handles other
// folders may still hold.
class ITreeControl {
public:
    virtual ~ITreeControl() = default;

    virtual void DeleteAllItems() = 0;
    // Inserts under `parent` (0: at the top level), placed in sorted order by text.
    virtual HTREEITEM InsertItem(HTREEITEM parent, const TreeItemData& item) = 0;
    // Deletes the item and every item under it.
    virtual void DeleteItem(HTREEITEM item) = 0;
    virtual bool GetItem(HTREEITEM item, TreeItemData& out) const = 0;
    virtual void SetItemImages(HTREEITEM item, int image, int selectedImage) = 0;
    virtual void SetItemText(HTREEITEM item, const std::string& text) = 0;
    virtual HTREEITEM GetChildItem(HTREEITEM item) const = 0;
    // The item's parent; 0 for a top-level item.
    virtual HTREEITEM GetParentItem(HTREEITEM item) const = 0;
    virtual void Expand(HTREEITEM item) = 0;
};

// Images of folder items (normal/selected).
namespace TreeImage {
inline constexpr int kServer = 0;
inline constexpr int kFolder = 1, kFolderSelected = 2;
inline constexpr int kLink = 3, kLinkSelected = 4;
inline constexpr int kFolderNew = 5, kFolderNewSelected = 7;
inline constexpr int kLinkNew = 6, kLinkNewSelected = 8;
} // namespace TreeImage
