#pragma once

#include <istream>
#include <string>
#include <vector>

#include "common/stepping_worker.h"
#include "index/chunked_lines.h"
#include "index/index_candidates.h"
#include "index/index_format.h"

class CFTP_FolderBase;

// Copies the descriptions of an index file onto the matching files of the site map. Phase A
// reads the file once to find its columns and collects the candidate files; phase B reads it
// again, matching each entry's name against the candidates its name may fit; phase C ends the last
// entry. Each file ends with the description of the entry that scored it highest (the first among
// equals). Nothing is added or deleted; descriptions change in place as entries end, so a
// stopped or failed import keeps those already given.
class CIndexWorker : public CSteppingWorker {
public:
    // `index` stays open while the worker lives; its length is taken now. With master, the
    // files of every folder below `startFolder` are candidates too.
    CIndexWorker(std::istream& index, CFTP_FolderBase* startFolder, bool master);
    // Whether any file's description was changed so far (also after a failure or Stop).
    bool ChangedSiteMap() const { return m_changed; }
    void NodeDeleted(CFTP_Node* node) override;

protected:
    int StepA() override;
    int StepB() override;
    int StepC() override;
    void CleanUp() override;

private:
    void ApplyLine(std::string line);
    // Gives the files the current entry raised its description.
    void EndEntry();
    void MatchEntry(const std::string& name);

    CChunkedLines m_lines;
    CFTP_FolderBase* m_startFolder;
    bool m_master;
    CIndexColumnCounter m_columns;
    IndexFormat m_format;
    CIndexCandidates m_candidates;
    std::vector<std::size_t> m_toScore; // kept to reuse its storage from entry to entry
    std::string m_description;
    bool m_changed = false;
};
