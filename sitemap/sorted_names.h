#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "sitemap/name_compare.h"

// The first 16 bytes of a name as a sorted walk orders them (ASCII letters in lower case),
// packed big-endian and padded with zeros, so most comparisons of two names are two integer
// comparisons on a contiguous array instead of two pointer chases into the nodes.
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

// The table's nodes in name order (NameOrder).
template <class T> std::vector<T*> SortByName(const std::vector<std::unique_ptr<T>>& entries) {
    struct Key {
        CNamePrefix prefix;
        T* node;
    };
    std::vector<Key> keys;
    keys.reserve(entries.size());
    for (const auto& entry : entries)
        keys.push_back({NamePrefix(entry->Name()), entry.get()});
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (const int order = ComparePrefix(a.prefix, b.prefix); order != 0)
            return order < 0;
        return NameOrder(a.node->Name(), b.node->Name()) < 0;
    });
    std::vector<T*> sorted;
    sorted.reserve(keys.size());
    for (const Key& key : keys)
        sorted.push_back(key.node);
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
