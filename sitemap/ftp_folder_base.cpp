/*
 * Holds what folders, links and the server share: finding folders and files by path, and keeping a
 * folder's tree items in step with it. A folder has one item of its own and may have extra copies
 * elsewhere in the tree, and a change of date re-images them all. Path lookups go step by step
 * through the virtual FindFolder, so a link in the middle of a path passes the next step on to its
 * target.
 */
#include "sitemap/ftp_folder_base.h"

#include <algorithm>

#include "sitemap/ftp_directory.h"

namespace {

// A component of this length or more never names a folder.
constexpr std::size_t kMaxComponent = 256;

} // namespace

void CFTP_FolderBase::SetDate(CTime date) {
    m_date = date;
    ITreeControl* tree = GetTree();
    if (tree == nullptr)
        return;
    const bool never = date == kUnknownTime;
    auto reimage = [&](HTREEITEM item) {
        TreeItemData data;
        if (item == 0 || !tree->GetItem(item, data))
            return;
        // The current image tells whether the item shows a folder or a link, and that kind is
        // kept; items with other images, such as the server's, are left as they are.
        if (data.image == TreeImage::kFolder || data.image == TreeImage::kFolderNew)
            tree->SetItemImages(item, never ? TreeImage::kFolderNew : TreeImage::kFolder,
                                never ? TreeImage::kFolderNewSelected : TreeImage::kFolderSelected);
        else if (data.image == TreeImage::kLink || data.image == TreeImage::kLinkNew)
            tree->SetItemImages(item, never ? TreeImage::kLinkNew : TreeImage::kLink,
                                never ? TreeImage::kLinkNewSelected : TreeImage::kLinkSelected);
    };
    reimage(m_treeItem);
    for (HTREEITEM item : m_extraTreeItems)
        reimage(item);
}

ITreeControl* CFTP_FolderBase::GetTree() const {
    // Each folder asks its parent, so the answer comes from the top of the chain; a folder without
    // a parent gives null unless its class overrides this.
    return m_parent ? m_parent->GetTree() : nullptr;
}

void CFTP_FolderBase::ItemImages(int& image, int& selectedImage) const {
    const bool never = m_date == kUnknownTime;
    switch (GetType()) {
    case NODE_SERVER:
        image = selectedImage = TreeImage::kServer;
        break;
    case NODE_FOLDER_LINK:
        image = never ? TreeImage::kLinkNew : TreeImage::kLink;
        selectedImage = never ? TreeImage::kLinkNewSelected : TreeImage::kLinkSelected;
        break;
    default:
        image = never ? TreeImage::kFolderNew : TreeImage::kFolder;
        selectedImage = never ? TreeImage::kFolderNewSelected : TreeImage::kFolderSelected;
        break;
    }
}

// Consumes the path from the front while `folder` moves along. From "/pub/", "../win/x" goes up to
// the root, down into "win", and returns the folder "x" there.
CFTP_FolderBase* CFTP_FolderBase::FindFolderByPath(std::string_view path) {
    CFTP_FolderBase* folder = this;
    for (;;) {
        if (path.empty())
            return folder;
        if (path.front() == '/') {
            while (folder->GetParent() != nullptr)
                folder = folder->GetParent();
            path.remove_prefix(1);
            continue;
        }
        if (path == ".")
            return folder;
        if (path.starts_with("./")) {
            path.remove_prefix(2);
            continue;
        }
        if (path.starts_with("..")) {
            if (folder->GetParent() == nullptr)
                return nullptr;
            if (path == "..")
                return folder->GetParent();
            if (path.starts_with("../")) {
                // This is the parent of the entry itself, so after a link ".." leads back to the
                // folder holding the link, not to the target's parent.
                folder = folder->GetParent();
                path.remove_prefix(3);
                continue;
            }
            // Any other name beginning with dots is an ordinary component.
        }
        const std::size_t slash = path.find('/');
        if (slash == std::string_view::npos)
            return folder->FindFolder(std::string(path));
        if (slash >= kMaxComponent)
            return nullptr;
        folder = folder->FindFolder(std::string(path.substr(0, slash)));
        if (folder == nullptr)
            return nullptr;
        // "a//b": the rest then begins with "/" and resolves from the root again.
        path.remove_prefix(slash + 1);
    }
}

CFTP_FileBase* CFTP_FolderBase::FindFileByPath(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return FindFile(std::string(path));
    // The slash stays with the folder part so that "/readme" searches the root; without it the
    // folder part would be empty and mean this folder.
    CFTP_FolderBase* folder = FindFolderByPath(path.substr(0, slash + 1));
    return folder ? folder->FindFile(std::string(path.substr(slash + 1))) : nullptr;
}

HTREEITEM CFTP_FolderBase::AddExtraTreeItem(HTREEITEM parentItem) {
    ITreeControl* tree = GetTree();
    TreeItemData data;
    // The copy is made from the folder's own item, so a folder not yet shown cannot be copied.
    if (tree == nullptr || m_treeItem == 0 || !tree->GetItem(m_treeItem, data))
        return 0;
    if (data.text.size() > 256)
        data.text.resize(256);
    const HTREEITEM item = tree->InsertItem(parentItem, data);
    // Only recorded items are re-imaged by SetDate and deleted along with the folder.
    if (item != 0)
        m_extraTreeItems.push_back(item);
    return item;
}

void CFTP_FolderBase::RemoveExtraTreeItem(HTREEITEM item) {
    ITreeControl* tree = GetTree();
    if (item != 0) {
        if (tree)
            tree->DeleteItem(item);
        ForgetExtraTreeItem(item);
        return;
    }
    if (tree)
        for (HTREEITEM extra : m_extraTreeItems)
            tree->DeleteItem(extra);
    // The list is emptied after the loop, because erasing entries during it would invalidate the
    // iteration.
    m_extraTreeItems.clear();
}

// An item that is not in the list is ignored, so callers need not check whether it is an extra
// one.
void CFTP_FolderBase::ForgetExtraTreeItem(HTREEITEM item) {
    auto it = std::find(m_extraTreeItems.begin(), m_extraTreeItems.end(), item);
    if (it != m_extraTreeItems.end())
        m_extraTreeItems.erase(it);
}

void CFTP_FolderBase::ExpandItem() {
    if (ITreeControl* tree = GetTree(); tree && m_treeItem)
        tree->Expand(m_treeItem);
}

void CFTP_FolderBase::DeleteOwnTreeItems() {
    ITreeControl* tree = GetTree();
    // With no tree there is nothing to delete, and only the stored handles are dropped.
    if (tree == nullptr) {
        m_extraTreeItems.clear();
        m_treeItem = 0;
        return;
    }
    RemoveExtraTreeItem(0);
    if (m_treeItem != 0) {
        tree->DeleteItem(m_treeItem);
        // The zero marks the folder as not shown, so later calls do not use the deleted item.
        m_treeItem = 0;
    }
}
