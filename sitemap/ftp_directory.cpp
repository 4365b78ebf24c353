/*
 * Keeps one server folder's children in name tables and mirrors the subfolders as tree items. A
 * refresh moves the children into the previous tables; the Add methods then take each listed name
 * back out of them or make a new object, so a child that is still listed stays the same object.
 * EndRefresh deletes what was not taken back, while CancelRefresh returns the revived children and
 * swaps the old tables in again. The Revived mark tells a returned child from a new one, so both
 * endings clear it.
 */
#include "sitemap/ftp_directory.h"

#include "sitemap/ftp_directory_link.h"
#include "sitemap/ftp_file.h"
#include "sitemap/ftp_file_link.h"
#include "sitemap/refreshing_links.h"

namespace {

constexpr int kSecondsPerDay = 86400;

} // namespace

CFTP_Directory::~CFTP_Directory() {
    // Children first: their items lie under ours, so they go before ours does.
    DeleteChildren();
    m_previousFolders.Clear();
    m_previousFiles.Clear();
    DeleteOwnTreeItems();
}

void CFTP_Directory::DeleteChildren() {
    m_folders.Clear();
    m_files.Clear();
}

// Builds the path from its end: each folder puts its name and a slash in front, then asks its
// parent. For folder b in a under the root, an empty path becomes b/, then a/b/, then /a/b/. The
// root's own name is not used.
void CFTP_Directory::GetPath(std::string& path) const {
    if (m_parent == nullptr) {
        path.insert(0, "/");
        return;
    }
    path.insert(0, m_name + "/");
    m_parent->GetPath(path);
}

bool CFTP_Directory::HasFolder(const std::string& name) {
    return m_folders.Find(name) != nullptr;
}

bool CFTP_Directory::HasFile(const std::string& name) {
    return m_files.Find(name) != nullptr;
}

// Take hands over ownership and the temporary is destroyed at once, so the folder is deleted here,
// not just unlisted.
bool CFTP_Directory::RemoveFolder(const std::string& name) {
    return m_folders.Take(name) != nullptr;
}

bool CFTP_Directory::RemoveFile(const std::string& name) {
    return m_files.Take(name) != nullptr;
}

// Moves an old child out of the previous table and marks it, so that ReturnRevived can tell it
// from one made during the refresh. Null when there is none.
template <class T>
std::unique_ptr<T> CFTP_Directory::Revive(CNameTable<T>& previous, const std::string& name) {
    std::unique_ptr<T> old = previous.Take(name);
    if (old)
        Revived(*old) = true;
    return old;
}

// With item 0 a new item is inserted under this folder's own, if it has one; otherwise the
// caller's item is used. The child must have its item before its subfolders are inserted under it.
void CFTP_Directory::ShowNewFolder(CFTP_FolderBase* child, HTREEITEM item) {
    ITreeControl* tree = GetTree();
    if (tree == nullptr)
        return;
    if (item == 0 && m_treeItem != 0) {
        TreeItemData data;
        data.text = child->Name();
        child->ItemImages(data.image, data.selectedImage);
        data.data = child;
        item = tree->InsertItem(m_treeItem, data);
    }
    child->SetTreeItem(item);
    child->InsertChildTreeItems();
    // Copy the vector: showing the child may not change our own list, but stay safe.
    const std::vector<HTREEITEM> extras = m_extraTreeItems;
    for (HTREEITEM extra : extras)
        child->AddExtraTreeItem(extra);
}

template <class Made, class Base>
std::unique_ptr<Base> CFTP_Directory::ReviveOrMake(CNameTable<Base>& previous,
                                                   const std::string& name, NodeType kind) {
    // An old child of another kind (a folder that became a link, or back) is not revived: it
    // stays in the previous table and goes when the refresh ends.
    if (Base* old = previous.Find(name); old && old->GetType() == kind)
        return Revive(previous, name);
    return std::make_unique<Made>(this, name);
}

CFTP_FolderBase* CFTP_Directory::AddFolder(const std::string& name, HTREEITEM item) {
    if (m_folders.Find(name))
        return nullptr;
    auto* added = static_cast<CFTP_Directory*>(
        m_folders.Put(ReviveOrMake<CFTP_Directory>(m_previousFolders, name, NODE_FOLDER)));
    added->m_madeForLink = false; // listed now, or made by the caller
    ShowNewFolder(added, item);
    return added;
}

CFTP_FolderBase* CFTP_Directory::AddFolderLink(const std::string& name, const std::string& target) {
    if (m_folders.Find(name))
        return nullptr;
    auto child = ReviveOrMake<CFTP_DirectoryLink>(m_previousFolders, name, NODE_FOLDER_LINK);
    static_cast<CFTP_DirectoryLink*>(child.get())->SetTarget(target);
    CFTP_FolderBase* added = m_folders.Put(std::move(child));
    ShowNewFolder(added, 0);
    return added;
}

// A listed link becomes a folder link unless it was already known as a file link to the same
// place. During a refresh that knowledge lies in the previous table, and a changed target makes it
// a folder link again.
CFTP_Node* CFTP_Directory::AddListedLink(const std::string& name, const std::string& target) {
    const CFTP_FileBase* known = m_refreshing ? m_previousFiles.Find(name) : m_files.Find(name);
    if (known && known->GetType() == NODE_FILE_LINK) {
        const std::string place =
            CFTP_DirectoryLink::FileTarget(CFTP_DirectoryLink::AbsoluteTarget(this, target));
        if (static_cast<const CFTP_FileLink*>(known)->GetTarget() == place)
            return AddFileLink(name, place);
    }
    return AddFolderLink(name, target);
}

CFTP_FileBase* CFTP_Directory::MakeFileLink(const std::string& name) {
    CFTP_FolderBase* child = m_folders.Find(name);
    if (child == nullptr || child->GetType() != NODE_FOLDER_LINK)
        return nullptr;
    auto* link = static_cast<CFTP_DirectoryLink*>(child);
    // Copied out first, because taking the link from the table destroys it.
    const std::string target = CFTP_DirectoryLink::FileTarget(link->GetTarget());
    const std::string description = link->GetDescription();
    link->RemoveFoldersMadeForTarget();
    m_folders.Take(name); // the link goes, and its items with it
    if (CFTP_FileBase* known = m_files.Find(name))
        return known;
    auto file = std::make_unique<CFTP_FileLink>(this, name);
    file->SetTarget(target);
    if (!description.empty())
        file->SetDescription(description);
    return m_files.Put(std::move(file));
}

// True for an empty, never-refreshed folder without a description that was made for a link or
// shares its name with a file of its parent. The root does not count.
bool CFTP_Directory::IsStandIn() const {
    if (m_parent == nullptr || m_date != kUnknownTime || m_refreshing || !m_folders.Empty() ||
        !m_files.Empty() || !GetDescription().empty())
        return false;
    return m_madeForLink || m_parent->Files().Find(m_name) != nullptr;
}

CFTP_FileBase* CFTP_Directory::AddFile(const std::string& name) {
    if (m_files.Find(name))
        return nullptr;
    return m_files.Put(ReviveOrMake<CFTP_File>(m_previousFiles, name, NODE_FILE));
}

CFTP_FileBase* CFTP_Directory::AddFileLink(const std::string& name, const std::string& target) {
    if (m_files.Find(name))
        return nullptr;
    auto child = ReviveOrMake<CFTP_FileLink>(m_previousFiles, name, NODE_FILE_LINK);
    static_cast<CFTP_FileLink*>(child.get())->SetTarget(target);
    return m_files.Put(std::move(child));
}

CFTP_FolderBase* CFTP_Directory::FindFolder(const std::string& name) {
    if (name.empty())
        return this;
    return m_folders.Find(name);
}

CFTP_FileBase* CFTP_Directory::FindFile(const std::string& name) {
    return m_files.Find(name);
}

// The sorted walk uses the name as its position, going in and out; the unsorted one uses the
// cursor and only hands the name back.
CFTP_FolderBase* CFTP_Directory::GetNextFolder(std::string& name, bool sorted) {
    CFTP_FolderBase* next = sorted ? m_folders.NextSorted(name) : m_folders.At(m_folderCursor++);
    if (next == nullptr) {
        if (sorted)
            name.clear();
        // The read above moved the cursor past the end; setting it to the size keeps repeated
        // calls from moving it further.
        m_folderCursor = m_folders.Size();
        return nullptr;
    }
    name = next->Name();
    return next;
}

CFTP_FileBase* CFTP_Directory::GetNextFile(std::string& name, bool sorted) {
    CFTP_FileBase* next = sorted ? m_files.NextSorted(name) : m_files.At(m_fileCursor++);
    if (next == nullptr) {
        if (sorted)
            name.clear();
        m_fileCursor = m_files.Size();
        return nullptr;
    }
    name = next->Name();
    return next;
}

// Empties the current tables: revived children go back to the previous ones with their mark
// cleared, and new ones are destroyed as the local pointer leaves scope.
void CFTP_Directory::ReturnRevived() {
    auto sendBack = [this](auto& current, auto& previous) {
        while (!current.Empty()) {
            auto child = current.Take(current.At(0)->Name());
            // A child holding a link whose refresh is running stays, as if it had been there.
            if (Revived(*child) || CRefreshingLink::Holds(child.get())) {
                Revived(*child) = false;
                previous.Put(std::move(child));
            }
        }
    };
    sendBack(m_folders, m_previousFolders);
    sendBack(m_files, m_previousFiles);
}

void CFTP_Directory::BeginRefresh() {
    DeleteChildTreeItems();
    if (m_refreshing) {
        // Begun again before the last one ended: the previous tables already hold what the
        // folder had before; only what this refresh made so far goes.
        ReturnRevived();
        return;
    }
    // The previous tables are empty at this point, so the swap leaves the current ones empty for
    // the listing to fill.
    m_previousFolders.Swap(m_folders);
    m_previousFiles.Swap(m_files);
    m_refreshing = true;
}

void CFTP_Directory::KeepRefreshingLinks() {
    if (!CRefreshingLink::Any())
        return; // the usual case: no pass over the children
    // Names are collected first, because taking a child out would change the table while ForEach
    // walks it.
    std::vector<std::string> names;
    m_previousFolders.ForEach([&](CFTP_FolderBase& child) {
        if (CRefreshingLink::Holds(&child))
            names.push_back(child.Name());
    });
    for (const std::string& name : names) {
        // A new child of that name (the listing calls it a folder now) gives way to it:
        // deleting the old one would pull the running link's call out from under it.
        CFTP_FolderBase* child = m_folders.Put(m_previousFolders.Take(name));
        if (child->GetTreeItem() == 0)
            ShowNewFolder(child, 0);
    }
}

void CFTP_Directory::EndRefresh() {
    // Must come before the clearing, which deletes each old child that was not taken back.
    KeepRefreshingLinks();
    m_previousFolders.Clear();
    m_previousFiles.Clear();
    m_folders.ForEach([](CFTP_FolderBase& child) { Revived(child) = false; });
    m_files.ForEach([](CFTP_FileBase& child) { Revived(child) = false; });
    m_refreshing = false;
    SetDate(CurrentTime());
}

void CFTP_Directory::CancelRefresh() {
    // No refresh is open: there is nothing to restore, and no child is new (every one would
    // look new and go).
    if (!m_refreshing)
        return;
    // The items go while the current table still holds the folders that own them; the restored
    // folders get new ones at the end.
    DeleteChildTreeItems();
    ReturnRevived();
    m_folders.Swap(m_previousFolders);
    m_files.Swap(m_previousFiles);
    m_refreshing = false;
    InsertChildTreeItems();
}

// Gives whole days with the rest dropped, so 129600 seconds ago is 1 day; -1 means never
// refreshed.
int CFTP_Directory::GetDaysSinceRefresh(HTREEITEM item) {
    if (m_date == kUnknownTime)
        return -1;
    ITreeControl* tree = GetTree();
    // Another item showing this folder gets its subfolders here, as long as it has no children
    // yet.
    if (tree && item != 0 && item != m_treeItem && tree->GetChildItem(item) == 0)
        m_folders.ForEach([item](CFTP_FolderBase& child) { child.AddExtraTreeItem(item); });
    return static_cast<int>((static_cast<std::int64_t>(CurrentTime()) - m_date) / kSecondsPerDay);
}

void CFTP_Directory::InsertChildTreeItems() {
    ITreeControl* tree = GetTree();
    if (tree == nullptr)
        return;
    m_folders.ForEach([&](CFTP_FolderBase& child) {
        TreeItemData data;
        data.text = child.Name();
        child.ItemImages(data.image, data.selectedImage);
        data.data = &child;
        child.SetTreeItem(tree->InsertItem(m_treeItem, data));
        child.InsertChildTreeItems();
    });
}

void CFTP_Directory::DeleteChildTreeItems() {
    ITreeControl* tree = GetTree();
    if (tree == nullptr || m_treeItem == 0)
        return;
    // Works from the deepest level up and sets each handle to 0, so no child keeps the handle of a
    // deleted item.
    m_folders.ForEach([&](CFTP_FolderBase& child) {
        child.DeleteChildTreeItems();
        child.RemoveExtraTreeItem(0);
        if (child.GetTreeItem() != 0)
            tree->DeleteItem(child.GetTreeItem());
        child.SetTreeItem(0);
    });
    // Removes what is still under our item and belongs to no child in the table.
    while (HTREEITEM rest = tree->GetChildItem(m_treeItem))
        tree->DeleteItem(rest);
}
