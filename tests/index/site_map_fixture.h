#pragma once

#include <string>

#include "index/stepping_worker.h"
#include "sitemap/ftp_directory_link.h"
#include "sitemap/ftp_file_base.h"
#include "sitemap/ftp_folder_base.h"
#include "sitemap/ftp_node.h"

// Passes every deletion in the site map to a worker while in scope, as the document does.
class CForwardDeletions : public INodeDeletionListener {
public:
    explicit CForwardDeletions(CSteppingWorker& worker) : m_worker(worker) {
        CFTP_Node::SetDeletionListener(this);
    }
    ~CForwardDeletions() override { CFTP_Node::SetDeletionListener(nullptr); }
    void NodeDeleted(CFTP_Node* node) override { m_worker.NodeDeleted(node); }

private:
    CSteppingWorker& m_worker;
};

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
