#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sitemap/name_compare.h"
#include "sitemap/name_hash.h"
#include "sitemap/sorted_names.h"

// A folder's table of children by name (case-sensitive), owning them.
//
// The unsorted walk follows the entries' positions; removal moves the last entry into the
// freed place. The sorted walk uses an index sorted without regard to case, built on first
// use after a change, so a whole walk in name order costs O(n log n).
//
// T must offer `const std::string& Name() const`; the key is the node's own name (no copy is
// kept), so a node is taken out before its name changes and put back after.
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
        const std::size_t slot = m_slots.Find(name, NameOf());
        return slot == CNameSlots::kNone ? nullptr : m_entries[m_slots.At(slot)].get();
    }

    // Puts the node in under its name and returns it. A node already there under that name is
    // deleted, once the table holds the new one.
    T* Put(std::unique_ptr<T> node) {
        std::unique_ptr<T> displaced = Take(node->Name());
        T* put = node.get();
        m_entries.push_back(std::move(node));
        m_slots.Insert(put->Name(), static_cast<std::uint32_t>(m_entries.size() - 1), NameOf());
        DropSorted();
        return put;
    }

    std::unique_ptr<T> Take(std::string_view name) {
        const std::size_t found = m_slots.Find(name, NameOf());
        if (found == CNameSlots::kNone)
            return nullptr;
        const std::uint32_t position = m_slots.At(found);
        m_slots.Erase(found, NameOf());
        std::unique_ptr<T> node = std::move(m_entries[position]);
        if (position + 1 != m_entries.size()) {
            const std::uint32_t last = static_cast<std::uint32_t>(m_entries.size() - 1);
            m_slots.Renumber(m_entries[last]->Name(), last, position);
            m_entries[position] = std::move(m_entries.back());
        }
        m_entries.pop_back();
        DropSorted();
        return node;
    }

    // Deletes every node, last first. The table is emptied before any node goes, so a node
    // being deleted sees a whole (empty) table, and no slot is shifted per node.
    void Clear() {
        std::vector<std::unique_ptr<T>> doomed;
        doomed.swap(m_entries);
        m_slots = CNameSlots();
        DropSorted();
        while (!doomed.empty())
            doomed.pop_back();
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
            m_sorted = SortByName<T>(m_entries);
            m_sortedValid = true;
            m_lastSorted = 0;
        }
        // A walk passes back the name it was given last: the next one is found without a search.
        std::size_t next;
        if (m_lastSorted < m_sorted.size() && !after.empty() &&
            m_sorted[m_lastSorted]->Name() == after)
            next = m_lastSorted + 1;
        else
            next = SortedUpperBound(m_sorted, after);
        if (next >= m_sorted.size())
            return nullptr;
        m_lastSorted = next;
        // The nodes lie scattered over the heap: fetch the ones a walk reaches soon, and their
        // names, ahead of time (a node a few steps on was itself fetched a few steps ago).
        if (next + 8 < m_sorted.size())
            __builtin_prefetch(m_sorted[next + 8]);
        if (next + 4 < m_sorted.size())
            __builtin_prefetch(m_sorted[next + 4]->Name().data());
        return m_sorted[next];
    }

    template <class F> void ForEach(F&& visit) const {
        for (const auto& entry : m_entries)
            visit(*entry);
    }

    void Swap(CNameTable& other) noexcept {
        m_entries.swap(other.m_entries);
        m_slots.Swap(other.m_slots);
        m_sorted.swap(other.m_sorted);
        std::swap(m_sortedValid, other.m_sortedValid);
        std::swap(m_lastSorted, other.m_lastSorted);
    }

private:
    // How the slots read the name of the entry at a position.
    auto NameOf() const {
        return [this](std::uint32_t position) -> std::string_view {
            return m_entries[position]->Name();
        };
    }

    void DropSorted() {
        if (m_sortedValid || !m_sorted.empty()) {
            m_sorted = decltype(m_sorted)();
            m_sortedValid = false;
        }
    }

    std::vector<std::unique_ptr<T>> m_entries;
    CNameSlots m_slots;
    mutable std::vector<T*> m_sorted;
    mutable bool m_sortedValid = false;
    mutable std::size_t m_lastSorted = 0;
};
