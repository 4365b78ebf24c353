/*
 * Reads one stream twice: StepA feeds trimmed lines to the column counter and, after the last
 * chunk, fixes the format, rewinds and builds the candidates; StepB then parses each line with
 * that format. One entry is open at a time, its text in m_description and the files it won pending
 * in m_candidates. EndEntry therefore has to run before that text is replaced or cleared, and
 * StepC runs it once more for the entry still open when the lines run out.
 */
#include "index/index_worker.h"

#include "common/string_ids.h"
#include "index/index_match.h"
#include "sitemap/ftp_file_base.h"
#include "sitemap/ftp_folder_base.h"

namespace {

// Continuation lines stop being added once a description has reached this length.
constexpr std::size_t kMaxDescriptionToExtend = 256;

} // namespace

CIndexWorker::CIndexWorker(std::istream& index, CFTP_FolderBase* startFolder, bool master)
    : CSteppingWorker(IDS_IMPORTING_INDEX, IDS_ANALYSING_INDEX, IDS_PROCESSING_INDEX, 0),
      m_lines(index), m_startFolder(startFolder), m_master(master) {}

void CIndexWorker::NodeDeleted(CFTP_Node* node) {
    if (node == m_startFolder)
        m_startFolder = nullptr;
    m_candidates.Forget(node);
}

int CIndexWorker::StepA() {
    const CChunkedLines::Chunk chunk = m_lines.ReadChunk();
    if (chunk.nulByte || chunk.readError)
        return kStepFailed;
    std::string line;
    while (m_lines.NextLine(line)) {
        if (m_lines.LineTooLong())
            return kStepFailed;
        TrimTrailingBlanks(line);
        m_columns.AddLine(line);
    }
    if (!chunk.last)
        return m_lines.Progress();
    if (m_columns.LineCount() == 0)
        return kStepFailed;
    // The column count covers the whole index, so the format is taken only once the last chunk has
    // been counted.
    m_format = m_columns.Result();
    m_lines.Rewind();
    m_candidates.Build(m_startFolder, m_master);
    return kStepFinished;
}

int CIndexWorker::StepB() {
    const CChunkedLines::Chunk chunk = m_lines.ReadChunk();
    if (chunk.readError)
        return kStepFailed;
    std::string line;
    while (m_lines.NextLine(line))
        ApplyLine(std::move(line));
    return chunk.last ? kStepFinished : m_lines.Progress();
}

int CIndexWorker::StepC() {
    EndEntry();
    m_candidates.Clear();
    return kStepFinished;
}

void CIndexWorker::CleanUp() {
    // The descriptions already given stay; only the pointers into the site map go.
    m_candidates.Clear();
}

// The length limit is tested before joining: a description of 255 bytes still takes a whole
// continuation line, one of 256 takes no more.
void CIndexWorker::ApplyLine(std::string line) {
    TrimTrailingBlanks(line);
    IndexLine parsed = ParseIndexLine(std::move(line), m_format);
    if (parsed.IsEntry()) {
        EndEntry();
        m_description = std::move(parsed.description);
        MatchEntry(parsed.name);
    } else if (!parsed.description.empty()) {
        // Blank where the name would be: the entry's description goes on, joined as it is.
        if (m_description.size() < kMaxDescriptionToExtend)
            m_description += parsed.description;
    } else {
        // A line with neither name nor description closes the entry.
        EndEntry();
        m_description.clear();
    }
}

void CIndexWorker::EndEntry() {
    for (CFTP_FileBase* file : m_candidates.TakePending()) {
        // Equal text is skipped so that m_changed tells of real changes only.
        if (file->GetDescription() == m_description)
            continue;
        file->SetDescription(m_description);
        m_changed = true;
    }
}

void CIndexWorker::MatchEntry(const std::string& name) {
    const IndexEntryName entry(name);
    m_candidates.Narrow(entry, m_toScore);
    for (const std::size_t i : m_toScore) {
        const CFTP_FileBase* file = m_candidates.File(i);
        if (file == nullptr)
            continue;
        // A result of 0 leaves the candidate's earlier score as it was.
        if (const int score = ScoreIndexMatch(entry, *file, m_candidates.Score(i)))
            m_candidates.Raise(i, score);
    }
}
