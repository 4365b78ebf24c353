#pragma once

#include <string>

#include "common/stepping_worker.h"
#include "index/forward_deletions.h"
#include "sitemap/ftp_directory_link.h"
#include "sitemap/ftp_file_base.h"
#include "sitemap/ftp_folder_base.h"
#include "sitemap/ftp_node.h"

inline std::string PathOf(const CFTP_Node* node) {
    std::string path;
    if (node->IsFolder()) {
        static_cast<const CFTP_FolderBase*>(node)->GetPath(path);
    } else {
        node->GetParent()->GetPath(path);
        path += node->Name();
    }
    return path;
}

// The tree below `folder`, one line per child in name order, folders before files: "sub/"
// then its children indented, "link@/target/" for a folder link (not followed), "name size"
// for a file.
inline std::string Outline(CFTP_FolderBase& folder, const std::string& indent = "") {
    std::string out;
    std::string name;
    while (CFTP_FolderBase* sub = folder.GetNextFolder(name, true)) {
        if (sub->GetType() == NODE_FOLDER_LINK) {
            out += indent + name + "@" + static_cast<CFTP_DirectoryLink*>(sub)->GetTarget() + "\n";
        } else {
            out += indent + name + "/\n";
            out += Outline(*sub, indent + "  ");
        }
    }
    name.clear();
    while (CFTP_FileBase* file = folder.GetNextFile(name, true))
        out += indent + name + " " + std::to_string(file->GetSize()) + "\n";
    return out;
}
