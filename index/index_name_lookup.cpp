#include "index/index_name_lookup.h"

#include <algorithm>
#include <numeric>

#include "index/index_match.h"

namespace {

using Key = CIndexNameLookup::Key;
using Packed = CIndexNameLookup::Packed;

// A short name that begins or ends a base longer by this much or more scores nothing.
constexpr std::size_t kMaxMissing = 60;
// How many leading bytes a key packs.
constexpr std::size_t kPackedBytes = 16;

Packed Pack(std::string_view text) {
    std::uint64_t words[2] = {0, 0};
    const std::size_t n = std::min(text.size(), kPackedBytes);
    for (std::size_t i = 0; i < n; ++i)
        words[i / 8] |= std::uint64_t{static_cast<std::uint8_t>(text[i])} << (56 - 8 * (i % 8));
    return {words[0], words[1]};
}

int ComparePacked(const Packed& a, const Packed& b) {
    if (a.high != b.high)
        return a.high < b.high ? -1 : 1;
    if (a.low != b.low)
        return a.low < b.low ? -1 : 1;
    return 0;
}

// The first `bytes` (at most 16) of the packed bytes, the rest zero.
Packed Leading(const Packed& packed, std::size_t bytes) {
    const auto mask = [](std::size_t n) {
        return n >= 8 ? ~std::uint64_t{0} : n == 0 ? 0 : ~std::uint64_t{0} << (64 - 8 * n);
    };
    return {packed.high & mask(bytes), packed.low & mask(bytes > 8 ? bytes - 8 : 0)};
}

// <0, 0, >0: the key's text against `text`, packed as `packed`, in byte order. Two texts of
// at most 16 bytes with the same packed bytes differ only by zeros at the end of the longer:
// their lengths order them, and no string is read.
template <class TextOf>
int CompareKey(const Key& key, std::string_view text, const Packed& packed, TextOf textOf) {
    if (const int order = ComparePacked(key.packed, packed))
        return order;
    if (key.length <= kPackedBytes && text.size() <= kPackedBytes)
        return key.length < text.size() ? -1 : (key.length > text.size() ? 1 : 0);
    const int order = textOf(key.candidate).compare(text);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// Whether the key's text begins with `text`, packed as `packed`.
template <class TextOf>
bool KeyStartsWith(const Key& key, std::string_view text, const Packed& packed, TextOf textOf) {
    if (key.length < text.size())
        return false;
    const Packed leading = Leading(key.packed, std::min(text.size(), kPackedBytes));
    if (leading.high != packed.high || leading.low != packed.low)
        return false;
    return text.size() <= kPackedBytes || textOf(key.candidate).starts_with(text);
}

// The end of the leading run of [first, last) for which `holds` is true, found by steps that
// double from `first`: the runs searched are mostly short, and the search then stays near them.
template <class Holds> const Key* EndOfRun(const Key* first, const Key* last, Holds holds) {
    std::size_t step = 1;
    while (static_cast<std::size_t>(last - first) >= step && holds(first[step - 1])) {
        first += step;
        step *= 2;
    }
    const Key* const bound =
        static_cast<std::size_t>(last - first) >= step ? first + (step - 1) : last;
    return std::partition_point(first, bound, holds);
}

template <class TextOf> void SortKeys(std::vector<Key>& keys, TextOf textOf) {
    std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        if (const int order = ComparePacked(a.packed, b.packed))
            return order < 0;
        if (a.length <= kPackedBytes && b.length <= kPackedBytes)
            return a.length < b.length;
        return textOf(a.candidate) < textOf(b.candidate);
    });
}

} // namespace

void CIndexNameLookup::Clear() {
    m_names.clear();
    m_baseLength.clear();
    m_reversedBases.clear();
    m_byBase.clear();
    m_byReversedBase.clear();
    m_seen.clear();
}

void CIndexNameLookup::Build(std::vector<std::string> upperNames) {
    Clear();
    m_names = std::move(upperNames);
    const std::size_t count = m_names.size();
    m_baseLength.reserve(count);
    m_reversedBases.reserve(count);
    m_byBase.reserve(count);
    m_byReversedBase.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& name = m_names[i];
        const std::string_view base = std::string_view(name).substr(0, name.rfind('.'));
        const auto length = static_cast<std::uint32_t>(base.size());
        m_baseLength.push_back(base.size());
        m_reversedBases.emplace_back(base.rbegin(), base.rend());
        m_byBase.push_back({Pack(base), static_cast<std::uint32_t>(i), length});
        m_byReversedBase.push_back(
            {Pack(m_reversedBases.back()), static_cast<std::uint32_t>(i), length});
    }
    SortKeys(m_byBase, [this](std::size_t i) { return Base(i); });
    SortKeys(m_byReversedBase, [this](std::size_t i) { return ReversedBase(i); });
    m_seen.assign(count, 0);
    m_entry = 0;
}

template <class TextOf>
CIndexNameLookup::Range CIndexNameLookup::StartingWith(Range within, std::string_view text,
                                                       TextOf textOf) {
    const Packed packed = Pack(text);
    const Key* const first = std::partition_point(within.first, within.second, [&](const Key& key) {
        return CompareKey(key, text, packed, textOf) < 0;
    });
    return {first, EndOfRun(first, within.second, [&](const Key& key) {
                return KeyStartsWith(key, text, packed, textOf);
            })};
}

CIndexNameLookup::Range CIndexNameLookup::BaseEquals(std::string_view text) const {
    const Range starting = BaseStartsWith(text);
    // Within those beginning with the text, the ones equal to it are the shortest and sort first.
    return {starting.first, EndOfRun(starting.first, starting.second,
                                     [&](const Key& key) { return key.length == text.size(); })};
}

CIndexNameLookup::Range CIndexNameLookup::BaseStartsWith(std::string_view text) const {
    return StartingWith(All(m_byBase), text, [this](std::size_t i) { return Base(i); });
}

void CIndexNameLookup::Add(Range range, std::vector<std::size_t>& out) {
    for (const Key* it = range.first; it != range.second; ++it) {
        if (m_seen[it->candidate] != m_entry) {
            m_seen[it->candidate] = m_entry;
            out.push_back(it->candidate);
        }
    }
}

void CIndexNameLookup::AddLonger(Range range, std::size_t length, std::vector<std::size_t>& out) {
    for (const Key* it = range.first; it != range.second; ++it) {
        const std::size_t baseLength = it->length;
        if (baseLength > length && baseLength - length < kMaxMissing &&
            m_seen[it->candidate] != m_entry) {
            m_seen[it->candidate] = m_entry;
            out.push_back(it->candidate);
        }
    }
}

// Follows the rules of ScoreIndexMatch, where F is a file's name, G its base and N and B the
// entry's name and short name: a file scores only when F is N, G is B, B with wildcards fits G,
// G is what is left of B after the file's folders, or B begins or ends a longer G.
void CIndexNameLookup::Collect(const IndexEntryName& entry, std::vector<std::size_t>& out) {
    out.clear();
    ++m_entry;
    const std::string_view full = entry.full;
    const std::string_view b = entry.shortName;
    if (entry.hasWildcard) {
        // The wildcard walk compares the literal text before the first wildcard from the left
        // and never backs up, so that text must begin G; with none, any G may fit.
        const std::string_view literal = b.substr(0, b.find_first_of(kIndexWildcards));
        if (literal.empty()) {
            out.resize(m_names.size());
            std::iota(out.begin(), out.end(), std::size_t{0});
            return;
        }
        Add(BaseStartsWith(literal), out);
    }
    // F is N: then G is N without its extension. B begins G; an empty B begins every G. An
    // entry without a path has B for N's base, and one search serves both.
    const std::string_view fullBase = full.substr(0, full.rfind('.'));
    const Range starting = BaseStartsWith(b);
    if (fullBase == b)
        Add({starting.first, EndOfRun(starting.first, starting.second,
                                      [&](const Key& key) { return key.length == b.size(); })},
            out);
    else
        Add(BaseEquals(fullBase), out);
    AddLonger(starting, b.size(), out);
    // G is B, or G is what follows the folders' names at the start of B (an empty G too): G ends
    // B. Among the reversed bases, those that begin with the last `length` bytes of B (reversed)
    // narrow as `length` grows, the one as long as that first; the walk ends where none is left.
    const std::string reversed(b.rbegin(), b.rend());
    const auto reversedBase = [this](std::size_t i) { return ReversedBase(i); };
    Range ending = All(m_byReversedBase);
    for (std::size_t length = 0;; ++length) {
        Add({ending.first, EndOfRun(ending.first, ending.second,
                                    [&](const Key& key) { return key.length == length; })},
            out);
        if (length == b.size() || ending.first == ending.second)
            break;
        ending =
            StartingWith(ending, std::string_view(reversed).substr(0, length + 1), reversedBase);
    }
    // B ends G: the last range holds the bases that end with the whole of B.
    if (!b.empty() && ending.first != ending.second)
        AddLonger(ending, b.size(), out);
    std::sort(out.begin(), out.end());
}
