#include "index/list_file_worker.h"

#include "common/string_ids.h"
#include "sitemap/ftp_file_base.h"
#include "sitemap/ftp_folder_base.h"

CListFileWorker::CListFileWorker(std::istream& list, CFTP_FolderBase* importFolder)
    : CSteppingWorker(IDS_IMPORTING_LIST_FILE, 0, IDS_PROCESSING_FOLDER, 0), m_lines(list),
      m_importFolder(importFolder) {}

void CListFileWorker::NodeDeleted(CFTP_Node* node) {
    // The rest of the current folder's section has nowhere to go: the import fails at its next
    // step rather than put those entries into another folder.
    if (node == m_current) {
        m_current = nullptr;
        m_sectionLost = true;
    }
    if (node == m_importFolder)
        m_importFolder = nullptr;
}

int CListFileWorker::StepB() {
    if (m_sectionLost)
        return kStepFailed;
    const CChunkedLines::Chunk chunk = m_lines.ReadChunk();
    if (chunk.nulByte || chunk.readError)
        return kStepFailed;
    std::string line;
    while (m_lines.NextLine(line)) {
        if (m_lines.LineTooLong()) {
            Fail(line);
            return kStepFailed;
        }
        if (!ApplyLine(line))
            return kStepFailed;
    }
    std::string path;
    if (m_current)
        m_current->GetPath(path);
    SetStatus(std::move(path));
    return chunk.last ? kStepFinished : m_lines.Progress();
}

int CListFileWorker::StepC() {
    if (m_sectionLost)
        return kStepFailed;
    EndSection();
    return kStepFinished;
}

void CListFileWorker::CleanUp() {
    if (CFTP_FolderBase* folder = m_current) {
        m_current = nullptr;
        folder->CancelRefresh();
    }
}

bool CListFileWorker::ApplyLine(const std::string& line) {
    // The parser decides first: a listing entry whose name ends in ":" is still an entry.
    const ListingVerdict verdict = m_parser.Classify(line);
    if (verdict == ListingVerdict::Invalid && !line.empty() && line.back() == ':')
        return BeginSection(line);
    if (line.starts_with("total"))
        return true;
    if (m_current == nullptr) {
        if (m_importFolder == nullptr)
            return Fail(line);
        m_current = m_importFolder;
        m_current->BeginRefresh();
    }
    switch (verdict) {
    case ListingVerdict::Skip: // "." and "..": the folder itself and its parent
        return true;
    case ListingVerdict::Invalid:
        return Fail(line);
    case ListingVerdict::Entry:
        break;
    }
    return AddEntry(line);
}

bool CListFileWorker::BeginSection(const std::string& header) {
    // The previous section is ended and forgotten before the header is resolved, so that a
    // header that fails cannot cancel it.
    EndSection();
    if (m_importFolder == nullptr)
        return Fail(header);
    CFTP_FolderBase* folder =
        m_importFolder->FindFolderByPath(std::string_view(header).substr(0, header.size() - 1));
    if (folder == nullptr)
        return Fail(header);
    folder->BeginRefresh();
    m_current = folder;
    return true;
}

void CListFileWorker::EndSection() {
    CFTP_FolderBase* folder = m_current;
    if (folder == nullptr)
        return;
    // Forgotten before it ends: an ended section stays ended, whatever fails next.
    m_current = nullptr;
    folder->EndRefresh();
    m_changedSiteMap = true;
}

bool CListFileWorker::AddEntry(const std::string& line) {
    const std::string& name = m_parser.Name();
    switch (m_parser.Type()) {
    case 'f': {
        CFTP_FileBase* file = m_current->AddFile(name);
        if (file == nullptr)
            return Fail(line);
        file->SetSize(m_parser.Size());
        file->SetDate(m_parser.Date());
        return true;
    }
    case 'd':
        return m_current->AddFolder(name, 0) != nullptr || Fail(line);
    case 'l':
        // A listing cannot tell a link to a file from one to a folder: each becomes a folder
        // link, unless the site map has already found it to name a file.
        return m_current->AddListedLink(name, m_parser.LinkTarget()) != nullptr || Fail(line);
    default:
        return Fail(line);
    }
}

bool CListFileWorker::Fail(const std::string& line) {
    // Quoted in a message: its start is enough to find it, however long it was.
    if (line.size() <= kMaxQuotedLine) {
        m_failingLine = line;
    } else {
        // Not inside a UTF-8 character (at worst a Latin-1 line loses up to three more bytes).
        std::size_t cut = kMaxQuotedLine;
        while (cut > kMaxQuotedLine - 3 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
            --cut;
        m_failingLine = line.substr(0, cut) + "...";
    }
    return false;
}
