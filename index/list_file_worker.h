#pragma once

#include <istream>
#include <string>

#include "common/listing_line.h"
#include "common/stepping_worker.h"
#include "index/chunked_lines.h"

class CFTP_FolderBase;

// Builds folders, files and folder links below a folder from a local file holding a recursive
// long listing: sections that each begin with a header naming a folder and ending in ":",
// then one listing line per entry. Each section is a refresh of the folder it names: at its
// end the folder keeps exactly the entries listed. Entry lines before the first header fill
// the import folder itself.
//
// Phase B reads one chunk per step; phase C ends the last section. A failure or Stop cancels
// the section being read; sections that already ended keep their changes.
class CListFileWorker : public CSteppingWorker {
public:
    // `list` is read from its current position; it and the site map must outlive the worker.
    CListFileWorker(std::istream& list, CFTP_FolderBase* importFolder);

    // The line that stopped the import, its first kMaxQuotedLine bytes followed by "..." when
    // it was longer; empty when none did (Stop, NUL byte). A line longer than
    // CChunkedLines::kMaxLine stops it.
    static constexpr std::size_t kMaxQuotedLine = 512;
    const std::string& FailingLine() const { return m_failingLine; }
    // Whether the site map was changed so far (a section ended), also after a failure or Stop.
    bool ChangedSiteMap() const { return m_changedSiteMap; }
    void NodeDeleted(CFTP_Node* node) override;

protected:
    int StepB() override;
    int StepC() override;
    void CleanUp() override;

private:
    // False when the line stops the import.
    bool ApplyLine(const std::string& line);
    bool BeginSection(const std::string& header);
    void EndSection();
    bool AddEntry(const std::string& line);
    bool Fail(const std::string& line);

    CChunkedLines m_lines;
    CListingLine m_parser{ListingForms::LsOutput};
    CFTP_FolderBase* m_importFolder;
    CFTP_FolderBase* m_current = nullptr; // the folder whose section is being read
    bool m_sectionLost = false;           // the current folder was deleted mid-section
    std::string m_failingLine;
    bool m_changedSiteMap = false;
};
