#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct IndexEntryName;

// Finds, for an index entry, the candidate files that ScoreIndexMatch could give a score above
// 0, from their names alone, so that an entry is scored against a few files instead of all of
// them. The result may hold files that then score 0, never leaves out one that would not.
// Built once per import from the names the files had then: a file renamed meanwhile is looked
// up under its old name and may be missed; the scoring itself reads the current name.
class CIndexNameLookup {
public:
    // `upperNames[i]` is candidate i's name in upper case, as ScoreIndexMatch compares it.
    void Build(std::vector<std::string> upperNames);
    void Clear();

    // Fills `out` with the candidates the entry may score, each once, in ascending order.
    void Collect(const IndexEntryName& entry, std::vector<std::size_t>& out);

    // A text's first 16 bytes, packed big-endian and padded with zeros: two texts whose packed
    // bytes differ are ordered by them as by their bytes, so most comparisons of a search are
    // integer comparisons on the contiguous sorted keys, not reads of scattered strings.
    struct Packed {
        std::uint64_t high = 0;
        std::uint64_t low = 0;
    };
    // A candidate's base (or reversed base) in a sorted table.
    struct Key {
        Packed packed;
        std::uint32_t candidate = 0;
        std::uint32_t length = 0; // of the base
    };

private:
    using Range = std::pair<const Key*, const Key*>;

    // The name without the text from its last "." on.
    std::string_view Base(std::size_t i) const {
        return std::string_view(m_names[i]).substr(0, m_baseLength[i]);
    }
    std::string_view ReversedBase(std::size_t i) const { return m_reversedBases[i]; }
    // Those of `within` (sorted) whose text begins with `text`.
    template <class TextOf>
    static Range StartingWith(Range within, std::string_view text, TextOf textOf);
    static Range All(const std::vector<Key>& keys) {
        return {keys.data(), keys.data() + keys.size()};
    }
    Range BaseEquals(std::string_view text) const;
    Range BaseStartsWith(std::string_view text) const;
    void Add(Range range, std::vector<std::size_t>& out);
    // Adds those of the range whose base is longer than `length` by less than 60 characters.
    void AddLonger(Range range, std::size_t length, std::vector<std::size_t>& out);

    std::vector<std::string> m_names;
    std::vector<std::size_t> m_baseLength;
    std::vector<std::string> m_reversedBases;
    std::vector<Key> m_byBase;         // candidates sorted by base
    std::vector<Key> m_byReversedBase; // candidates sorted by reversed base
    // The number of the entry that last collected each candidate, so that it is added once.
    std::vector<std::uint64_t> m_seen;
    std::uint64_t m_entry = 0;
};
