#pragma once

#include <cstddef>
#include <memory>

#include "sitemap/ftp_file_base.h"
#include "sitemap/ftp_folder_base.h"
#include "sitemap/name_table.h"

// A folder of the site map: owns its subfolders (folders and folder links) and its files
// (files and file links), each in a table by name, and its items in the folder tree.
class CFTP_Directory : public CFTP_FolderBase {
public:
    CFTP_Directory(CFTP_Directory* parent, std::string name)
        : CFTP_FolderBase(parent, std::move(name)) {}
    ~CFTP_Directory() override;

    NodeType GetType() const override { return NODE_FOLDER; }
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
    void ResetFolderIteration() override { m_folderCursor = 0; }
    CFTP_FolderBase* GetNextFolder(std::string& name, bool sorted) override;
    void ResetFileIteration() override { m_fileCursor = 0; }
    CFTP_FileBase* GetNextFile(std::string& name, bool sorted) override;
    std::size_t GetFolderCount() override { return m_folders.Size(); }
    std::size_t GetFileCount() override { return m_files.Size(); }
    void BeginRefresh() override;
    void EndRefresh() override;
    void CancelRefresh() override;
    int GetDaysSinceRefresh(HTREEITEM item) override;
    void InsertChildTreeItems() override;
    void DeleteChildTreeItems() override;

    // Direct access to the children for readers and writers of the whole tree.
    const CNameTable<CFTP_FolderBase>& Folders() const { return m_folders; }
    const CNameTable<CFTP_FileBase>& Files() const { return m_files; }

    // Puts a child made by a reader into its table, replacing one of the same name.
    void AdoptFolder(std::unique_ptr<CFTP_FolderBase> folder) { m_folders.Put(std::move(folder)); }
    void AdoptFile(std::unique_ptr<CFTP_FileBase> file) { m_files.Put(std::move(file)); }
    // Deletes every child.
    void DeleteChildren();

    // The folder link of that name names a file: it is replaced by a file link of the same
    // name, target and description, and the folders made to stand for its target go. Returns
    // the file link (or the file already known by that name); null when there is no such
    // folder link.
    CFTP_FileBase* MakeFileLink(const std::string& name);
    // Made by a link for its missing target, not by a listing.
    void MarkMadeForLink() { m_madeForLink = true; }
    // Whether this folder only stands for a link's target: never listed, empty, without a
    // description, and made for a link or named like a file beside it.
    bool IsStandIn() const;

private:
    friend class CFTP_Node; // Rename moves a child between keys

    // Shows a child just put into the folders table: under `item`, or under a new item.
    void ShowNewFolder(CFTP_FolderBase* child, HTREEITEM item);
    // Moves a revived child back from the previous table, marking it revived.
    template <class T> std::unique_ptr<T> Revive(CNameTable<T>& previous, const std::string& name);
    // The old child of that name when it is of the kind wanted, else a new one.
    template <class Made, class Base>
    std::unique_ptr<Base> ReviveOrMake(CNameTable<Base>& previous, const std::string& name,
                                       NodeType kind);
    // Whether a child was carried over from the previous tables by the refresh in progress.
    static bool& Revived(CFTP_Node& child) { return child.m_revived; }
    // Moves back every previous child that holds a link whose refresh is running.
    void KeepRefreshingLinks();
    // Ends what a refresh added: revived children go back to the previous tables, new ones go.
    void ReturnRevived();

    CNameTable<CFTP_FolderBase> m_folders;
    CNameTable<CFTP_FileBase> m_files;
    CNameTable<CFTP_FolderBase> m_previousFolders;
    CNameTable<CFTP_FileBase> m_previousFiles;
    bool m_refreshing = false;
    bool m_madeForLink = false;
    std::size_t m_folderCursor = 0;
    std::size_t m_fileCursor = 0;
};
