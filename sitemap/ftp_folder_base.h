#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sitemap/ftp_node.h"
#include "sitemap/tree_control.h"

class CFTP_FileBase;

// The folder interface, shared by folders, folder links and the server. A folder link
// forwards each operation to the folder its target names.
class CFTP_FolderBase : public CFTP_Node {
public:
    using CFTP_Node::CFTP_Node;

    // Stores the date and re-images the folder's items: never-refreshed images for date 1.
    void SetDate(CTime date) override;

    // Prepends the folder's absolute path ("/pub/win/") to `path`.
    virtual void GetPath(std::string& path) const = 0;
    virtual bool HasFolder(const std::string& name) = 0;
    virtual bool HasFile(const std::string& name) = 0;
    virtual bool RemoveFolder(const std::string& name) = 0;
    virtual bool RemoveFile(const std::string& name) = 0;
    // Each returns the new or revived child, or null when the name is already present.
    virtual CFTP_FolderBase* AddFolder(const std::string& name, HTREEITEM item) = 0;
    virtual CFTP_FolderBase* AddFolderLink(const std::string& name, const std::string& target) = 0;
    // A link a listing names: a file link when the folder already holds the name as a file
    // link to the same place (a link found earlier to name a file), else a folder link.
    virtual CFTP_Node* AddListedLink(const std::string& name, const std::string& target) = 0;
    virtual CFTP_FileBase* AddFile(const std::string& name) = 0;
    virtual CFTP_FileBase* AddFileLink(const std::string& name, const std::string& target) = 0;
    // An empty name gives the folder itself.
    virtual CFTP_FolderBase* FindFolder(const std::string& name) = 0;
    virtual CFTP_FileBase* FindFile(const std::string& name) = 0;
    // Unsorted walks run from the last reset; sorted walks return the child whose name comes
    // next after `name` without regard to case. Both write the child's name into `name` and
    // return null at the end (a sorted walk then empties `name`).
    virtual void ResetFolderIteration() = 0;
    virtual CFTP_FolderBase* GetNextFolder(std::string& name, bool sorted) = 0;
    virtual void ResetFileIteration() = 0;
    virtual CFTP_FileBase* GetNextFile(std::string& name, bool sorted) = 0;
    virtual std::size_t GetFolderCount() = 0;
    virtual std::size_t GetFileCount() = 0;
    // A listing is applied between BeginRefresh and EndRefresh; CancelRefresh restores the
    // children the folder had before.
    virtual void BeginRefresh() = 0;
    virtual void EndRefresh() = 0;
    virtual void CancelRefresh() = 0;
    // The tree control the site map is shown in, or null.
    virtual ITreeControl* GetTree() const;
    // Whole days since the folder was last refreshed, -1 when never; shows the subfolders
    // under `item` when that is another item of this folder that has no children yet.
    virtual int GetDaysSinceRefresh(HTREEITEM item) = 0;
    virtual void InsertChildTreeItems() = 0;
    virtual void DeleteChildTreeItems() = 0;

    // Path lookups relative to this folder: "/" starts at the root, "." and ".." work, an
    // empty path gives this folder; null when any step is missing.
    CFTP_FolderBase* FindFolderByPath(std::string_view path);
    CFTP_FileBase* FindFileByPath(std::string_view path);

    HTREEITEM GetTreeItem() const { return m_treeItem; }
    void SetTreeItem(HTREEITEM item) { m_treeItem = item; }
    const std::vector<HTREEITEM>& GetExtraTreeItems() const { return m_extraTreeItems; }
    // Shows a copy of this folder's item under `parentItem`; returns the new item.
    HTREEITEM AddExtraTreeItem(HTREEITEM parentItem);
    // Deletes one extra item, or with 0 every extra item.
    void RemoveExtraTreeItem(HTREEITEM item);
    // Forgets an extra item that its tree has already deleted.
    void ForgetExtraTreeItem(HTREEITEM item);
    void ExpandItem();

    // The images an item of this folder shows, by kind and by whether it was ever refreshed.
    void ItemImages(int& image, int& selectedImage) const;

protected:
    // Deletes this folder's own item and extra items from the tree; used when it goes.
    void DeleteOwnTreeItems();

    HTREEITEM m_treeItem = 0;
    std::vector<HTREEITEM> m_extraTreeItems;
};
