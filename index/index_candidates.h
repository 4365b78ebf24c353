#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "index/index_name_lookup.h"

class CFTP_FileBase;
class CFTP_FolderBase;
class CFTP_Node;
struct IndexEntryName;

// The files an index may describe, each with the best score an entry gave it so far, and the
// files whose score the current entry raised (pending its description). Holds pointers into
// the site map: Forget must hear of every node that goes while the table lives.
class CIndexCandidates {
public:
    // Empties the table and puts in the files of `start`, with master also those of every
    // folder below it (through folder links too, each folder once), all with score 0.
    void Build(CFTP_FolderBase* start, bool master);
    // Drops the node if it is a candidate.
    void Forget(const CFTP_Node* node);
    void Clear();

    std::size_t Size() const { return m_files.size(); }
    // Candidate i, or null once it was deleted.
    CFTP_FileBase* File(std::size_t i) const { return m_files[i].file; }
    int Score(std::size_t i) const { return m_files[i].score; }
    // Fills `out` with the candidates the entry may give a score, ascending; deleted ones
    // are among them as null files.
    void Narrow(const IndexEntryName& entry, std::vector<std::size_t>& out) {
        m_lookup.Collect(entry, out);
    }
    // Stores a better score and adds the file to the pending list.
    void Raise(std::size_t i, int score);

    // The pending files still in the site map; empties the list.
    std::vector<CFTP_FileBase*> TakePending();

private:
    struct Candidate {
        CFTP_FileBase* file = nullptr;
        int score = 0;
    };

    void AddFilesOf(CFTP_FolderBase& folder);

    std::vector<Candidate> m_files;
    std::unordered_map<const CFTP_Node*, std::size_t> m_index;
    std::vector<std::size_t> m_pending;
    CIndexNameLookup m_lookup;
};
