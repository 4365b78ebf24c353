#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <unordered_set>

#include "common/stepping_worker.h"
#include "index/found_files.h"
#include "index/name_pattern.h"

class CFTP_FileBase;
class CFTP_FolderBase;

// Finds the files of the site map whose names match a pattern and whose descriptions contain
// a text, in one folder or in it and every folder below it.
//
// Phase A lists the folders to search, one folder per step: breadth first from the start
// folder, subfolders in name order, folder links included (a link is a folder object of its
// own, so a folder reached through a link is searched again), each folder object once.
// Phase B searches one folder per step and appends its matches, in name order, to the found
// list, so the matches come folder by folder in the order of the folder list.
class CFindWorker : public CSteppingWorker {
public:
    // Appends the files found to `found` (the document's list, which outlives the worker).
    // `namePattern` is matched as MatchesNamePattern does; an empty `description` matches
    // every file.
    CFindWorker(CFTP_FolderBase* start, std::string namePattern, std::string description,
                bool includeSubfolders, CFoundFiles& found);
    void NodeDeleted(CFTP_Node* node) override;

protected:
    int StepA() override;
    int StepB() override;

private:
    bool Matches(const CFTP_FileBase& file) const;
    int EndFolderList();

    std::string m_pattern;
    std::string m_description; // in upper case
    bool m_includeSubfolders;
    CFoundFiles& m_found;
    std::deque<CFTP_FolderBase*> m_queue;          // folders still to expand
    std::deque<CFTP_FolderBase*> m_folders;        // folders still to search
    std::unordered_set<const CFTP_Node*> m_listed; // every folder put on the folder list
    std::size_t m_searched = 0;
    std::size_t m_total = 0;
};
