#include "index/index_candidates.h"

#include <unordered_set>

#include "index/index_format.h"
#include "sitemap/ftp_file_base.h"
#include "sitemap/ftp_folder_base.h"

void CIndexCandidates::Clear() {
    m_files.clear();
    m_index.clear();
    m_pending.clear();
    m_lookup.Clear();
}

void CIndexCandidates::Build(CFTP_FolderBase* start, bool master) {
    Clear();
    if (start == nullptr)
        return;
    // Without recursion: a site map may nest folders thousands deep. Each folder's children
    // are collected before any is walked, because walking a folder link drives its target's
    // cursor, which may be the cursor of a folder whose children are being collected.
    std::unordered_set<const CFTP_FolderBase*> visited;
    std::vector<CFTP_FolderBase*> toWalk{start};
    std::vector<CFTP_FolderBase*> children;
    while (!toWalk.empty()) {
        CFTP_FolderBase* folder = toWalk.back();
        toWalk.pop_back();
        if (!visited.insert(folder).second)
            continue;
        AddFilesOf(*folder);
        if (!master)
            break;
        children.clear();
        std::string name;
        folder->ResetFolderIteration();
        while (CFTP_FolderBase* child = folder->GetNextFolder(name, false))
            children.push_back(child);
        // Reversed onto the stack, so that folders are walked in the order they were listed.
        toWalk.insert(toWalk.end(), children.rbegin(), children.rend());
    }
    std::vector<std::string> names;
    names.reserve(m_files.size());
    for (const Candidate& candidate : m_files)
        names.push_back(UpperAscii(candidate.file->Name()));
    m_lookup.Build(std::move(names));
}

void CIndexCandidates::AddFilesOf(CFTP_FolderBase& folder) {
    std::vector<CFTP_FileBase*> files;
    std::string name;
    folder.ResetFileIteration();
    while (CFTP_FileBase* file = folder.GetNextFile(name, false))
        files.push_back(file);
    for (CFTP_FileBase* file : files) {
        // A folder reached again through a link brings the same files.
        if (m_index.emplace(file, m_files.size()).second)
            m_files.push_back(Candidate{file, 0});
    }
}

void CIndexCandidates::Forget(const CFTP_Node* node) {
    const auto found = m_index.find(node);
    if (found == m_index.end())
        return;
    // The slot stays, empty, so that the pending list's positions still hold.
    m_files[found->second].file = nullptr;
    m_index.erase(found);
}

void CIndexCandidates::Raise(std::size_t i, int score) {
    m_files[i].score = score;
    m_pending.push_back(i);
}

std::vector<CFTP_FileBase*> CIndexCandidates::TakePending() {
    std::vector<CFTP_FileBase*> files;
    for (std::size_t i : m_pending)
        if (m_files[i].file != nullptr)
            files.push_back(m_files[i].file);
    m_pending.clear();
    return files;
}
