/*
 * Makes a link act as the folder its stored path names, resolving that path afresh for each
 * forwarded call and keeping no pointer to the folder between calls. AddFolder and BeginRefresh
 * build a missing target path first, while AddFile, AddFolderLink and AddListedLink give null. A
 * refresh pins the resolution: BeginRefresh records the target's place in m_refreshing,
 * ResolveTarget prefers it to m_target, and EndRefresh or CancelRefresh must follow to clear it.
 * The folders shown under the link's tree item are extra items of the target's subfolders, so they
 * can be dropped and filled in again without touching the folders themselves.
 */
#include "sitemap/ftp_directory_link.h"

#include "sitemap/ftp_directory.h"
#include "sitemap/link_guard.h"
#include "sitemap/refreshing_links.h"

namespace {

constexpr int kSecondsPerDay = 86400;
// As FindFolderByPath: a component this long never names a folder.
constexpr std::size_t kMaxComponent = 256;

// Deletes the items under `item` depth first, telling each folder shown there to forget it.
void DeleteShownItems(ITreeControl& tree, HTREEITEM item) {
    // Asks for the first child again on each pass, because the previous first child has just been
    // deleted.
    while (HTREEITEM child = tree.GetChildItem(item)) {
        DeleteShownItems(tree, child);
        TreeItemData data;
        // The folder drops its handle before the item goes, or it would keep one that the tree no
        // longer knows.
        if (tree.GetItem(child, data) && data.data && data.data->IsFolder())
            static_cast<CFTP_FolderBase*>(data.data)->ForgetExtraTreeItem(child);
        tree.DeleteItem(child);
    }
}

// Calls `call` on the folder `link` names, with the link guard held across the call so that a
// chain of links cannot recurse without end; `otherwise` when the link names no folder.
template <class Result, class Call>
Result Forwarded(const CFTP_DirectoryLink& link, Result otherwise, Call call) {
    // The guard is only held here, not asked. ResolveTarget asks it and returns null once it
    // refuses, so `otherwise` is what ends a loop of links.
    const CLinkGuard guard;
    CFTP_FolderBase* target = link.ResolveTarget();
    return target ? call(*target) : otherwise;
}

template <class Call> void Forwarded(const CFTP_DirectoryLink& link, Call call) {
    const CLinkGuard guard;
    if (CFTP_FolderBase* target = link.ResolveTarget())
        call(*target);
}

} // namespace

// Child items go first, since they are found through the link's own item, which must still be in
// the tree.
CFTP_DirectoryLink::~CFTP_DirectoryLink() {
    DeleteChildTreeItems();
    DeleteOwnTreeItems();
}

CFTP_FolderBase* CFTP_DirectoryLink::ResolveTarget() const {
    if (m_parent == nullptr || m_target.empty())
        return nullptr;
    CLinkGuard guard;
    if (!guard.Allowed())
        return nullptr;
    // During a refresh the recorded place is looked up instead of the target path, so EndRefresh
    // and CancelRefresh reach the same folder that BeginRefresh did.
    CFTP_FolderBase* target =
        m_parent->FindFolderByPath(m_refreshing.empty() ? m_target : m_refreshing);
    // A link that names itself has no folder behind it.
    return target == this ? nullptr : target;
}

void CFTP_DirectoryLink::SetTarget(const std::string& path) {
    m_target = AbsoluteTarget(m_parent, path);
}

// Only leading "./" and "../" are resolved; later ones stay in the text for the path walk. From
// "/pub/linux/", "../win" becomes "../win/", then "win/" with the start moved up to "/pub/",
// giving "/pub/win/". An empty path becomes "/", the root.
std::string CFTP_DirectoryLink::AbsoluteTarget(const CFTP_Directory* folder,
                                               const std::string& path) {
    std::string rest = path;
    if (rest.empty() || rest.back() != '/')
        rest.push_back('/');
    if (rest.front() == '/')
        return rest;
    const CFTP_Directory* start = folder;
    while (!rest.empty() && rest.front() == '.') {
        if (rest.starts_with("../")) {
            rest.erase(0, 3);
            // At the root a further "../" is dropped without moving, so the result cannot climb
            // above "/".
            if (start && start->GetParent())
                start = start->GetParent();
        } else if (rest.starts_with("./")) {
            rest.erase(0, 2);
        } else {
            // A name that merely begins with a dot, such as ".config/", is an ordinary component
            // and ends the loop.
            break;
        }
    }
    if (start && start->GetParent()) {
        std::string base;
        start->GetPath(base);
        return base + rest;
    }
    return "/" + rest;
}

std::string CFTP_DirectoryLink::FileTarget(std::string target) {
    // The size test keeps the root "/" from becoming an empty target.
    if (target.size() > 1 && target.back() == '/')
        target.pop_back();
    return target;
}

void CFTP_DirectoryLink::RemoveFoldersMadeForTarget() {
    const CLinkGuard guard;
    CFTP_FolderBase* folder = ResolveTarget();
    // Removing a folder may leave its parent empty, so the parent is tested next. The climb stops
    // at the first folder that was listed, has a description or still holds something.
    while (folder && folder->GetType() == NODE_FOLDER &&
           static_cast<CFTP_Directory*>(folder)->IsStandIn()) {
        CFTP_Directory* parent = folder->GetParent();
        // Parent and name are taken before the removal, as the folder they are read from goes with
        // it.
        const std::string name = folder->Name();
        parent->RemoveFolder(name);
        folder = parent;
    }
}

CFTP_FolderBase* CFTP_DirectoryLink::CreateTargetPath() {
    if (m_parent == nullptr)
        return nullptr;
    CLinkGuard guard;
    if (!guard.Allowed())
        return nullptr;
    CFTP_FolderBase* root = m_parent;
    while (root->GetParent())
        root = root->GetParent();
    // Walked as FindFolderByPath walks it, so that the folder made is the one the target
    // resolves to afterwards: "." stays, ".." goes up, an empty component starts at the root.
    CFTP_FolderBase* folder = root;
    // One slash is cut from each end so that "/pub/win/" splits into "pub" and "win" alone. Any
    // empty component left comes from a doubled slash and restarts at the root.
    std::string_view path = m_target;
    if (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    if (!path.empty() && path.back() == '/')
        path.remove_suffix(1);
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string component(path.substr(0, slash));
        path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
        if (component == ".")
            continue;
        if (component.empty()) {
            folder = root;
            continue;
        }
        if (component == "..") {
            // A path that climbs above the root can never resolve, so nothing more is created for
            // it.
            if (folder->GetParent() == nullptr)
                return nullptr;
            folder = folder->GetParent();
            continue;
        }
        if (component.size() >= kMaxComponent)
            return nullptr; // never found again
        // The folder reached so far may itself be a link, whose FindFolder and AddFolder work on
        // its own target.
        CFTP_FolderBase* next = folder->FindFolder(component);
        if (next == nullptr) {
            next = folder->AddFolder(component, 0);
            if (next == nullptr)
                return nullptr;
            // Only folders created here are marked; those already present are not. The mark is one
            // of the things that let RemoveFoldersMadeForTarget take them away again.
            if (next->GetType() == NODE_FOLDER)
                static_cast<CFTP_Directory*>(next)->MarkMadeForLink();
        }
        folder = next;
    }
    return folder == this ? nullptr : folder;
}

// For a link "latest" in "/pub/" this gives "/pub/latest/", where GetPath would give the path of
// the folder behind it.
std::string CFTP_DirectoryLink::PlaceOf(const CFTP_FolderBase& folder) {
    std::string path;
    if (folder.GetType() != NODE_FOLDER_LINK || folder.GetParent() == nullptr) {
        folder.GetPath(path);
        return path;
    }
    // A link's own place, not where it points.
    folder.GetParent()->GetPath(path);
    return path + folder.Name() + "/";
}

// With no target to ask, the stored path itself is prepended, so callers still get the place the
// link points to.
void CFTP_DirectoryLink::GetPath(std::string& path) const {
    const CLinkGuard guard;
    if (CFTP_FolderBase* target = ResolveTarget())
        target->GetPath(path);
    else
        path.insert(0, m_target);
}

bool CFTP_DirectoryLink::HasFolder(const std::string& name) {
    return Forwarded(*this, false, [&](CFTP_FolderBase& folder) { return folder.HasFolder(name); });
}

bool CFTP_DirectoryLink::HasFile(const std::string& name) {
    return Forwarded(*this, false, [&](CFTP_FolderBase& folder) { return folder.HasFile(name); });
}

bool CFTP_DirectoryLink::RemoveFolder(const std::string& name) {
    const CLinkGuard guard;
    CFTP_FolderBase* target = ResolveTarget();
    if (target == nullptr)
        return false;
    // The folder removed may hold this link (a link to a folder above its own): then it goes
    // with it, and its items with it.
    bool removesThis = false;
    // Checked before the removal, while both pointers are still valid. For a link inside "/pub/a/"
    // that points to "/", removing "pub" finds "/pub/" among the link's ancestors; after that call
    // no member of this link may be touched.
    if (CFTP_FolderBase* doomed = target->FindFolder(name))
        for (const CFTP_Node* at = this; at && !removesThis; at = at->GetParent())
            removesThis = at == doomed;
    const bool removed = target->RemoveFolder(name);
    if (!removesThis)
        DeleteChildTreeItems();
    return removed;
}

bool CFTP_DirectoryLink::RemoveFile(const std::string& name) {
    return Forwarded(*this, false,
                     [&](CFTP_FolderBase& folder) { return folder.RemoveFile(name); });
}

// The missing target path is created first, so a folder can be added through a link whose target
// was not yet known.
CFTP_FolderBase* CFTP_DirectoryLink::AddFolder(const std::string& name, HTREEITEM item) {
    const CLinkGuard guard;
    CFTP_FolderBase* target = ResolveTarget();
    if (target == nullptr)
        target = CreateTargetPath();
    if (target == nullptr)
        return nullptr;
    CFTP_FolderBase* added = target->AddFolder(name, item);
    // The new folder's main item belongs under the target, so the link's own item gets an extra
    // copy.
    if (added && GetTree() && m_treeItem)
        added->AddExtraTreeItem(m_treeItem);
    return added;
}

CFTP_FolderBase* CFTP_DirectoryLink::AddFolderLink(const std::string& name,
                                                   const std::string& target) {
    const CLinkGuard guard;
    CFTP_FolderBase* folder = ResolveTarget();
    if (folder == nullptr)
        return nullptr;
    CFTP_FolderBase* added = folder->AddFolderLink(name, target);
    if (added && GetTree() && m_treeItem)
        added->AddExtraTreeItem(m_treeItem);
    return added;
}

CFTP_Node* CFTP_DirectoryLink::AddListedLink(const std::string& name, const std::string& target) {
    const CLinkGuard guard;
    CFTP_FolderBase* folder = ResolveTarget();
    if (folder == nullptr)
        return nullptr;
    CFTP_Node* added = folder->AddListedLink(name, target);
    // The result may be a file link, which has no item in the folder tree; only folders can be
    // cast and shown.
    if (added && added->IsFolder() && GetTree() && m_treeItem)
        static_cast<CFTP_FolderBase*>(added)->AddExtraTreeItem(m_treeItem);
    return added;
}

CFTP_FileBase* CFTP_DirectoryLink::AddFile(const std::string& name) {
    return Forwarded(*this, static_cast<CFTP_FileBase*>(nullptr),
                     [&](CFTP_FolderBase& folder) { return folder.AddFile(name); });
}

CFTP_FileBase* CFTP_DirectoryLink::AddFileLink(const std::string& name, const std::string& target) {
    return Forwarded(*this, static_cast<CFTP_FileBase*>(nullptr),
                     [&](CFTP_FolderBase& folder) { return folder.AddFileLink(name, target); });
}

CFTP_FolderBase* CFTP_DirectoryLink::FindFolder(const std::string& name) {
    return Forwarded(*this, static_cast<CFTP_FolderBase*>(nullptr),
                     [&](CFTP_FolderBase& folder) { return folder.FindFolder(name); });
}

CFTP_FileBase* CFTP_DirectoryLink::FindFile(const std::string& name) {
    return Forwarded(*this, static_cast<CFTP_FileBase*>(nullptr),
                     [&](CFTP_FolderBase& folder) { return folder.FindFile(name); });
}

// The position is kept by the target, so walks through this link, through another link to the same
// folder or on the folder itself disturb one another.
void CFTP_DirectoryLink::ResetFolderIteration() {
    Forwarded(*this, [&](CFTP_FolderBase& folder) { folder.ResetFolderIteration(); });
}

CFTP_FolderBase* CFTP_DirectoryLink::GetNextFolder(std::string& name, bool sorted) {
    return Forwarded(*this, static_cast<CFTP_FolderBase*>(nullptr),
                     [&](CFTP_FolderBase& folder) { return folder.GetNextFolder(name, sorted); });
}

void CFTP_DirectoryLink::ResetFileIteration() {
    Forwarded(*this, [&](CFTP_FolderBase& folder) { folder.ResetFileIteration(); });
}

CFTP_FileBase* CFTP_DirectoryLink::GetNextFile(std::string& name, bool sorted) {
    return Forwarded(*this, static_cast<CFTP_FileBase*>(nullptr),
                     [&](CFTP_FolderBase& folder) { return folder.GetNextFile(name, sorted); });
}

std::size_t CFTP_DirectoryLink::GetFolderCount() {
    return Forwarded(*this, std::size_t{0},
                     [&](CFTP_FolderBase& folder) { return folder.GetFolderCount(); });
}

std::size_t CFTP_DirectoryLink::GetFileCount() {
    return Forwarded(*this, std::size_t{0},
                     [&](CFTP_FolderBase& folder) { return folder.GetFileCount(); });
}

void CFTP_DirectoryLink::BeginRefresh() {
    const CLinkGuard guard;
    const CRefreshingLink refreshing(this); // its target may hold it
    // Cleared first so that a place left by an earlier refresh is not used to find the new target.
    m_refreshing.clear();
    CFTP_FolderBase* target = ResolveTarget();
    if (target == nullptr)
        target = CreateTargetPath();
    if (target) {
        // Recorded before the target begins its refresh, because that sets its children aside and
        // the target path may lead through one of them.
        m_refreshing = PlaceOf(*target);
        target->BeginRefresh();
    }
    DeleteChildTreeItems();
}

// The recorded place is cleared only after the target has been resolved through it. The link gets
// the current date even when no target was found.
void CFTP_DirectoryLink::EndRefresh() {
    const CLinkGuard guard;
    const CRefreshingLink refreshing(this); // its target may hold it
    if (CFTP_FolderBase* target = ResolveTarget())
        target->EndRefresh();
    m_refreshing.clear();
    SetDate(CurrentTime());
}

// Unlike EndRefresh this leaves the link's date alone, and it removes the items shown under the
// link, as the refresh may have changed which folders are there.
void CFTP_DirectoryLink::CancelRefresh() {
    const CLinkGuard guard;
    const CRefreshingLink refreshing(this); // its target may hold it
    if (CFTP_FolderBase* target = ResolveTarget())
        target->CancelRefresh();
    m_refreshing.clear();
    DeleteChildTreeItems();
}

void CFTP_DirectoryLink::ShowTargetFolders(CFTP_FolderBase* target, HTREEITEM item) {
    std::string name;
    // An unsorted walk continues from wherever the last one stopped, so without the reset some
    // subfolders could be missed.
    target->ResetFolderIteration();
    while (CFTP_FolderBase* child = target->GetNextFolder(name, false))
        child->AddExtraTreeItem(item);
}

int CFTP_DirectoryLink::GetDaysSinceRefresh(HTREEITEM item) {
    const CLinkGuard guard;
    CFTP_FolderBase* target = ResolveTarget();
    if (target == nullptr) {
        // The path is created for later calls, but a folder just made has never been listed, so
        // the answer is still -1.
        CreateTargetPath();
        return -1;
    }
    if (target->GetDate() == kUnknownTime)
        return -1;
    // The target may have been refreshed directly or through another link; the link's date catches
    // up here and never moves back.
    if (m_date < target->GetDate())
        SetDate(target->GetDate());
    ITreeControl* tree = GetTree();
    // Filled only when empty, so that asking again does not show the same subfolders twice.
    if (tree && item != 0 && tree->GetChildItem(item) == 0)
        ShowTargetFolders(target, item);
    // Part days are dropped: 200000 seconds divided by 86400 gives 2.
    return static_cast<int>((static_cast<std::int64_t>(CurrentTime()) - target->GetDate()) /
                            kSecondsPerDay);
}

// Clears only what is below the link's main item; its extra items elsewhere keep their children.
void CFTP_DirectoryLink::DeleteChildTreeItems() {
    ITreeControl* tree = GetTree();
    if (tree == nullptr || m_treeItem == 0)
        return;
    DeleteShownItems(*tree, m_treeItem);
}
