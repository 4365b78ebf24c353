#include "index/found_files.h"

#include "sitemap/ftp_file_base.h"

namespace {

const CFTP_Node* NodeOf(const CFTP_FileBase* file) {
    return file;
}

} // namespace

void CFoundFiles::PushBack(CFTP_FileBase* file) {
    m_places[NodeOf(file)].push_back(m_files.insert(m_files.end(), file));
}

void CFoundFiles::PopFront() {
    const auto it = m_places.find(NodeOf(m_files.front()));
    std::vector<List::iterator>& places = it->second;
    places.erase(places.begin()); // the front is always the file's first place
    if (places.empty())
        m_places.erase(it);
    m_files.pop_front();
}

void CFoundFiles::Clear() {
    m_files.clear();
    m_places.clear();
}

void CFoundFiles::Remove(const CFTP_Node* node) {
    const auto it = m_places.find(node);
    if (it == m_places.end())
        return;
    for (const List::iterator place : it->second)
        m_files.erase(place);
    m_places.erase(it);
}
