#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "sitemap/name_compare.h"

// The first 16 bytes of a name as a sorted walk orders them (ASCII letters in lower case),
// packed big-endian and padded with zeros, so most comparisons of two names are integer
// comparisons on a contiguous array instead of two pointer chases into the nodes. Any leading
// part of it (the first 12 bytes, say) orders names the same way.
struct CNamePrefix {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
};

CNamePrefix NamePrefix(std::string_view name);

// Equal prefixes say nothing; different ones order the names as NameOrder does.
inline int ComparePrefix(const CNamePrefix& a, const CNamePrefix& b) {
    if (a.high != b.high)
        return a.high < b.high ? -1 : 1;
    if (a.low != b.low)
        return a.low < b.low ? -1 : 1;
    return 0;
}

// The table's nodes in name order (NameOrder). The keys are 16 bytes each, the first 12 bytes
// of the name and the entry's position, so the sort moves little memory; names alike in their
// first 12 bytes are compared in full.
template <class T> std::vector<T*> SortByName(const std::vector<std::unique_ptr<T>>& entries) {
    struct Key {
        std::uint64_t high;
        std::uint32_t low;
        std::uint32_t position;
    };
    std::vector<Key> keys;
    keys.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const CNamePrefix prefix = NamePrefix(entries[i]->Name());
        keys.push_back({prefix.high, static_cast<std::uint32_t>(prefix.low >> 32),
                        static_cast<std::uint32_t>(i)});
    }
    std::sort(keys.begin(), keys.end(), [&entries](const Key& a, const Key& b) {
        if (a.high != b.high)
            return a.high < b.high;
        if (a.low != b.low)
            return a.low < b.low;
        return NameOrder(entries[a.position]->Name(), entries[b.position]->Name()) < 0;
    });
    std::vector<T*> sorted;
    sorted.reserve(keys.size());
    for (const Key& key : keys)
        sorted.push_back(entries[key.position].get());
    return sorted;
}

// The position of the first node whose name comes after `name`.
template <class T>
std::size_t SortedUpperBound(const std::vector<T*>& sorted, std::string_view name) {
    return static_cast<std::size_t>(std::upper_bound(sorted.begin(), sorted.end(), name,
                                                     [](std::string_view wanted, const T* node) {
                                                         return NameOrder(wanted, node->Name()) < 0;
                                                     }) -
                                    sorted.begin());
}
