#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sitemap/name_compare.h"

// A folder's table of children by name (case-sensitive), owning them.
//
// The unsorted walk follows the entries' positions; removal moves the last entry into the
// freed place. The sorted walk uses an index sorted without regard to case, built on first
// use after a change, so a whole walk in name order costs O(n log n).
//
// T must offer `const std::string& Name() const`; the key is a view of that name, so a node
// is taken out before its name changes and put back after.
template <class T> class CNameTable {
public:
    CNameTable() = default;
    CNameTable(const CNameTable&) = delete;
    CNameTable& operator=(const CNameTable&) = delete;
    CNameTable(CNameTable&&) = default;
    CNameTable& operator=(CNameTable&&) = default;

    std::size_t Size() const { return m_entries.size(); }
    bool Empty() const { return m_entries.empty(); }

    T* Find(std::string_view name) const {
        auto it = m_index.find(name);
        return it == m_index.end() ? nullptr : m_entries[it->second].get();
    }

    // Puts the node in under its name and returns it. A node already there under that name is
    // deleted, once the table holds the new one.
    T* Put(std::unique_ptr<T> node) {
        std::unique_ptr<T> displaced = Take(node->Name());
        T* put = node.get();
        m_index.emplace(std::string_view(put->Name()), m_entries.size());
        m_entries.push_back(std::move(node));
        m_sortedValid = false;
        return put;
    }

    std::unique_ptr<T> Take(std::string_view name) {
        auto it = m_index.find(name);
        if (it == m_index.end())
            return nullptr;
        const std::size_t slot = it->second;
        m_index.erase(it);
        std::unique_ptr<T> node = std::move(m_entries[slot]);
        if (slot + 1 != m_entries.size()) {
            m_entries[slot] = std::move(m_entries.back());
            m_index[std::string_view(m_entries[slot]->Name())] = slot;
        }
        m_entries.pop_back();
        m_sortedValid = false;
        return node;
    }

    // Deletes every node. Nodes are taken out one at a time, so a node being deleted never
    // sees a half-destroyed table.
    void Clear() {
        while (!m_entries.empty()) {
            std::unique_ptr<T> last = std::move(m_entries.back());
            m_index.erase(std::string_view(last->Name()));
            m_entries.pop_back();
            m_sortedValid = false;
            last.reset();
        }
        m_index.clear();
        m_sorted.clear();
    }

    // The node at a position of the unsorted walk, null past the end.
    T* At(std::size_t position) const {
        return position < m_entries.size() ? m_entries[position].get() : nullptr;
    }

    // The node whose name comes next after `after` in name order: without regard to case,
    // names equal that way ordered by their bytes (README before readme), so that a walk meets
    // every name. The empty name comes before every name. Null at the end.
    T* NextSorted(std::string_view after) const {
        if (!m_sortedValid) {
            m_sorted.clear();
            m_sorted.reserve(m_entries.size());
            for (const auto& entry : m_entries)
                m_sorted.push_back(entry.get());
            std::sort(m_sorted.begin(), m_sorted.end(),
                      [](const T* a, const T* b) { return NameOrder(a->Name(), b->Name()) < 0; });
            m_sortedValid = true;
            m_lastSorted = 0;
        }
        // A walk passes back the name it was given last: the next one is found without a search.
        std::size_t next;
        if (m_lastSorted < m_sorted.size() && m_sorted[m_lastSorted]->Name() == after &&
            !after.empty())
            next = m_lastSorted + 1;
        else
            next = static_cast<std::size_t>(
                std::upper_bound(m_sorted.begin(), m_sorted.end(), after,
                                 [](std::string_view name, const T* node) {
                                     return NameOrder(name, node->Name()) < 0;
                                 }) -
                m_sorted.begin());
        if (next >= m_sorted.size())
            return nullptr;
        m_lastSorted = next;
        return m_sorted[next];
    }

    template <class F> void ForEach(F&& visit) const {
        for (const auto& entry : m_entries)
            visit(*entry);
    }

    void Swap(CNameTable& other) noexcept {
        m_entries.swap(other.m_entries);
        m_index.swap(other.m_index);
        m_sorted.swap(other.m_sorted);
        std::swap(m_sortedValid, other.m_sortedValid);
        std::swap(m_lastSorted, other.m_lastSorted);
    }

private:
    std::vector<std::unique_ptr<T>> m_entries;
    std::unordered_map<std::string_view, std::size_t> m_index;
    mutable std::vector<T*> m_sorted;
    mutable bool m_sortedValid = false;
    mutable std::size_t m_lastSorted = 0;
};
