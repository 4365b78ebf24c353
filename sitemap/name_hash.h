#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

// The hash index of a name table: open addressing over positions in the table's entries, so
// a node costs a few bytes here instead of a separately allocated map node. The names are read
// back from the entries through `nameOf(position)`, never copied.
//
// Each slot holds position + 1 (0 is empty); linear probing, at most half full, and removal
// shifts later slots back so no tombstones build up.
class CNameSlots {
public:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    std::uint32_t At(std::size_t slot) const { return m_slots[slot] - 1; }

    template <class NameOf> std::size_t Find(std::string_view name, const NameOf& nameOf) const {
        if (m_slots.empty())
            return kNone;
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = Hash(name) & mask;; i = (i + 1) & mask) {
            const std::uint32_t value = m_slots[i];
            if (value == 0)
                return kNone;
            if (nameOf(value - 1) == name)
                return i;
        }
    }

    // Files `position` under `name`, which must not be present yet.
    template <class NameOf>
    void Insert(std::string_view name, std::uint32_t position, const NameOf& nameOf) {
        if ((m_count + 1) * 2 > m_slots.size())
            Grow(nameOf);
        Place(Hash(name), position);
        ++m_count;
    }

    template <class NameOf> void Erase(std::size_t slot, const NameOf& nameOf) {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t hole = slot;
        for (std::size_t next = (hole + 1) & mask; m_slots[next] != 0; next = (next + 1) & mask) {
            // A later slot may fill the hole unless its home lies between the hole and it.
            const std::size_t home = Hash(nameOf(m_slots[next] - 1)) & mask;
            if (((next - home) & mask) >= ((next - hole) & mask)) {
                m_slots[hole] = m_slots[next];
                hole = next;
            }
        }
        m_slots[hole] = 0;
        --m_count;
    }

    // The entry filed under `name` at position `from` now lives at position `to`.
    void Renumber(std::string_view name, std::uint32_t from, std::uint32_t to) {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t i = Hash(name) & mask;
        while (m_slots[i] != from + 1)
            i = (i + 1) & mask;
        m_slots[i] = to + 1;
    }

    void Swap(CNameSlots& other) noexcept {
        m_slots.swap(other.m_slots);
        std::swap(m_count, other.m_count);
    }

private:
    static std::size_t Hash(std::string_view name) { return std::hash<std::string_view>{}(name); }

    void Place(std::size_t hash, std::uint32_t position) {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t i = hash & mask;
        while (m_slots[i] != 0)
            i = (i + 1) & mask;
        m_slots[i] = position + 1;
    }

    template <class NameOf> void Grow(const NameOf& nameOf) {
        std::vector<std::uint32_t> old(m_slots.empty() ? 8 : m_slots.size() * 2, 0);
        old.swap(m_slots);
        for (std::uint32_t value : old)
            if (value != 0)
                Place(Hash(nameOf(value - 1)), value - 1);
    }

    std::vector<std::uint32_t> m_slots;
    std::size_t m_count = 0;
};
