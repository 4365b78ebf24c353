/*
 * Keeps the files in a list and, once Contains or Remove has needed it, a multimap from node
 * address to list position, which the other methods then keep in step. List iterators stay valid
 * while other elements come and go, so the multimap can hold them.
 */
#include "index/found_files.h"

#include "sitemap/ftp_file_base.h"

namespace {

const CFTP_Node* NodeOf(const CFTP_FileBase* file) {
    return file;
}

} // namespace

void CFoundFiles::IndexPlaces() const {
    if (m_placesIndexed)
        return;
    auto& files = const_cast<List&>(m_files);
    m_places.reserve(files.size());
    for (auto it = files.begin(); it != files.end(); ++it)
        m_places.emplace(NodeOf(*it), it);
    m_placesIndexed = true;
}

void CFoundFiles::PushBack(CFTP_FileBase* file) {
    const List::iterator place = m_files.insert(m_files.end(), file);
    if (m_placesIndexed)
        m_places.emplace(NodeOf(file), place);
}

bool CFoundFiles::Contains(const CFTP_Node* node) const {
    IndexPlaces();
    return m_places.find(node) != m_places.end();
}

void CFoundFiles::PopFront() {
    if (!m_placesIndexed) {
        m_files.pop_front();
        return;
    }
    // A file found twice has two entries under one key: only the one at the front goes, and before
    // pop_front makes its iterator invalid.
    const auto [first, last] = m_places.equal_range(NodeOf(m_files.front()));
    for (auto it = first; it != last; ++it)
        if (it->second == m_files.begin()) {
            m_places.erase(it);
            break;
        }
    m_files.pop_front();
}

void CFoundFiles::Clear() {
    m_files.clear();
    m_places.clear();
    m_placesIndexed = false;
}

void CFoundFiles::Remove(const CFTP_Node* node) {
    if (m_files.empty())
        return;
    IndexPlaces();
    const auto [first, last] = m_places.equal_range(node);
    for (auto it = first; it != last; ++it)
        m_files.erase(it->second);
    m_places.erase(first, last);
}
