#include "index/found_files.h"

#include "sitemap/ftp_file_base.h"

namespace {

const CFTP_Node* NodeOf(const CFTP_FileBase* file) {
    return file;
}

} // namespace

void CFoundFiles::PushBack(CFTP_FileBase* file) {
    m_places.emplace(NodeOf(file), m_files.insert(m_files.end(), file));
}

void CFoundFiles::PopFront() {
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
}

void CFoundFiles::Remove(const CFTP_Node* node) {
    const auto [first, last] = m_places.equal_range(node);
    for (auto it = first; it != last; ++it)
        m_files.erase(it->second);
    m_places.erase(first, last);
}
