#pragma once

#include <cstddef>
#include <list>
#include <unordered_map>

class CFTP_FileBase;
class CFTP_Node;

// The files a search found, in the order they are to be shown, not owned. A file may be in it
// more than once (reached through a folder and through a link to it). Taking a deleted node
// out costs only its own places in the list, so a site map that loses many files while a long
// list is held stays linear.
class CFoundFiles {
public:
    using List = std::list<CFTP_FileBase*>;

    void PushBack(CFTP_FileBase* file);
    bool Empty() const { return m_files.empty(); }
    std::size_t Size() const { return m_files.size(); }
    // Only when not empty.
    CFTP_FileBase* Front() const { return m_files.front(); }
    void PopFront();
    void Clear();
    // Drops every place of `node` (a node in its last destructor: compared by address only).
    void Remove(const CFTP_Node* node);
    bool Contains(const CFTP_Node* node) const;

    const List& Files() const { return m_files; }

private:
    // Makes m_places, once something needs it.
    void IndexPlaces() const;

    List m_files;
    // Every place in m_files, by its file: made on the first removal or question, not while a
    // search fills the list (a million found files would cost as much again in the index).
    mutable std::unordered_multimap<const CFTP_Node*, List::iterator> m_places;
    mutable bool m_placesIndexed = false;
};
