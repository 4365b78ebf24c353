#pragma once

#include "sitemap/ftp_folder_base.h"

class CFTP_Directory;

// A symbolic link to a folder. It keeps the absolute path of its target ("/pub/win/") and
// forwards every folder operation to the folder found there; with no such folder, operations
// give 0 or nothing, except those that create the missing folders first. Each forwarded call
// holds a CLinkGuard across itself, so that links that lead to each other end.
class CFTP_DirectoryLink : public CFTP_FolderBase {
public:
    using CFTP_FolderBase::CFTP_FolderBase;
    ~CFTP_DirectoryLink() override;

    NodeType GetType() const override { return NODE_FOLDER_LINK; }
    void GetPath(std::string& path) const override;
    bool HasFolder(const std::string& name) override;
    bool HasFile(const std::string& name) override;
    bool RemoveFolder(const std::string& name) override;
    bool RemoveFile(const std::string& name) override;
    CFTP_FolderBase* AddFolder(const std::string& name, HTREEITEM item) override;
    CFTP_FolderBase* AddFolderLink(const std::string& name, const std::string& target) override;
    CFTP_Node* AddListedLink(const std::string& name, const std::string& target) override;
    CFTP_FileBase* AddFile(const std::string& name) override;
    CFTP_FileBase* AddFileLink(const std::string& name, const std::string& target) override;
    CFTP_FolderBase* FindFolder(const std::string& name) override;
    CFTP_FileBase* FindFile(const std::string& name) override;
    void ResetFolderIteration() override;
    CFTP_FolderBase* GetNextFolder(std::string& name, bool sorted) override;
    void ResetFileIteration() override;
    CFTP_FileBase* GetNextFile(std::string& name, bool sorted) override;
    std::size_t GetFolderCount() override;
    std::size_t GetFileCount() override;
    void BeginRefresh() override;
    void EndRefresh() override;
    void CancelRefresh() override;
    int GetDaysSinceRefresh(HTREEITEM item) override;
    // A link's children are shown only when its item is expanded.
    void InsertChildTreeItems() override {}
    void DeleteChildTreeItems() override;

    const std::string& GetTarget() const { return m_target; }
    // Stores the target as an absolute path ending in "/", resolving "./" and "../" from the
    // link's folder.
    void SetTarget(const std::string& path);
    // The absolute target, ending in "/", that a link made in `folder` stores for `path`.
    static std::string AbsoluteTarget(const CFTP_Directory* folder, const std::string& path);
    // A folder link's target as a file link keeps it: without the final "/".
    static std::string FileTarget(std::string target);
    // Removes the folders made only to stand for the target (CreateTargetPath): the target and
    // the folders above it that hold nothing else, were never listed and have no description.
    // For a link that turned out to name a file.
    void RemoveFoldersMadeForTarget();
    // Stores the target exactly as given (a reader restoring a saved link).
    void SetStoredTarget(std::string target) { m_target = std::move(target); }
    // The folder the target names, or null; while a refresh begun on the link is open, the
    // folder that refresh began on.
    CFTP_FolderBase* ResolveTarget() const;
    // Creates the folders of the target path that are missing; returns the target, or null.
    CFTP_FolderBase* CreateTargetPath();

private:
    // The path that finds `folder` itself from the root: a folder's own path, a link's place.
    static std::string PlaceOf(const CFTP_FolderBase& folder);
    // Shows the target's subfolders under `item`.
    void ShowTargetFolders(CFTP_FolderBase* target, HTREEITEM item);

    std::string m_target;
    // While a refresh begun here is open: the place of the folder it began on. The target is
    // resolved there until the refresh ends, since the target path may lead through children
    // the refresh has set aside (a link to "sub/.." whose refresh is its own folder's).
    std::string m_refreshing;
};
