#include "index/find_worker.h"

#include <algorithm>
#include <vector>

#include "common/string_ids.h"
#include "sitemap/ftp_file_base.h"
#include "sitemap/ftp_folder_base.h"
#include "sitemap/name_compare.h"
#include "sitemap/sorted_names.h"

namespace {

std::string ToUpper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

} // namespace

CFindWorker::CFindWorker(CFTP_FolderBase* start, std::string namePattern, std::string description,
                         bool includeSubfolders, CFoundFiles& found)
    : CSteppingWorker(IDS_FINDING_FILES, IDS_PREPARING_FOLDER_LIST, IDS_SEARCHING_FOLDER, 0),
      m_pattern(std::move(namePattern)), m_description(ToUpper(std::move(description))),
      m_includeSubfolders(includeSubfolders), m_found(found) {
    if (start)
        m_queue.push_back(start);
}

void CFindWorker::NodeDeleted(CFTP_Node* node) {
    // The node is in its last destructor: it is compared by address only.
    const auto isNode = [node](CFTP_FolderBase* folder) {
        return static_cast<CFTP_Node*>(folder) == node;
    };
    // Every deleted file and folder comes here: the folder list is only scanned for a folder
    // that was put on it, and the queue is empty once the list is made.
    std::erase_if(m_queue, isNode);
    if (m_listed.erase(node) != 0)
        std::erase_if(m_folders, isNode);
}

int CFindWorker::StepA() {
    if (m_queue.empty())
        return EndFolderList();
    CFTP_FolderBase* folder = m_queue.front();
    m_queue.pop_front();
    if (!m_listed.insert(folder).second)
        return 0;
    m_folders.push_back(folder);
    if (m_includeSubfolders) {
        // A sorted walk keeps its place in `name`, not in the folder, so a link that leads
        // back to a folder being walked cannot disturb it.
        std::string name;
        while (CFTP_FolderBase* subfolder = folder->GetNextFolder(name, true))
            m_queue.push_back(subfolder);
    }
    return m_queue.empty() ? EndFolderList() : 0;
}

int CFindWorker::EndFolderList() {
    m_total = m_folders.size();
    m_searched = 0;
    return kStepFinished;
}

int CFindWorker::StepB() {
    if (m_folders.empty())
        return kStepFinished;
    CFTP_FolderBase* folder = m_folders.front();
    m_folders.pop_front();

    // The matches in name order, compared by their names' packed first bytes, as the sorted
    // walk orders them, and in full only where those are alike.
    struct Match {
        CNamePrefix prefix;
        CFTP_FileBase* file;
    };
    std::vector<Match> matches;
    std::string name;
    folder->ResetFileIteration();
    while (CFTP_FileBase* file = folder->GetNextFile(name, false))
        if (Matches(*file))
            matches.push_back({NamePrefix(file->Name()), file});
    std::sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) {
        if (const int order = ComparePrefix(a.prefix, b.prefix))
            return order < 0;
        return NameOrder(a.file->Name(), b.file->Name()) < 0;
    });
    for (const Match& match : matches)
        m_found.PushBack(match.file);

    std::string path;
    folder->GetPath(path);
    SetStatus(std::move(path));
    ++m_searched;
    return ByteProgress(m_searched, m_total);
}

bool CFindWorker::Matches(const CFTP_FileBase& file) const {
    if (!MatchesNamePattern(m_pattern, file.Name()))
        return false;
    return m_description.empty() ||
           ToUpper(file.GetDescription()).find(m_description) != std::string::npos;
}
