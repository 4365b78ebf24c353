#include "index/index_name_lookup.h"

#include <algorithm>
#include <numeric>

#include "index/index_match.h"

namespace {

// A short name that begins or ends a base longer by this much or more scores nothing.
constexpr std::size_t kMaxMissing = 60;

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
    for (const std::string& name : m_names) {
        const std::string_view base = std::string_view(name).substr(0, name.rfind('.'));
        m_baseLength.push_back(base.size());
        m_reversedBases.emplace_back(base.rbegin(), base.rend());
    }
    m_byBase.resize(count);
    std::iota(m_byBase.begin(), m_byBase.end(), std::size_t{0});
    m_byReversedBase = m_byBase;
    std::sort(m_byBase.begin(), m_byBase.end(),
              [this](std::size_t a, std::size_t b) { return Base(a) < Base(b); });
    std::sort(
        m_byReversedBase.begin(), m_byReversedBase.end(),
        [this](std::size_t a, std::size_t b) { return m_reversedBases[a] < m_reversedBases[b]; });
    m_seen.assign(count, 0);
    m_entry = 0;
}

CIndexNameLookup::Range CIndexNameLookup::BaseEquals(std::string_view text) const {
    const Range starting = BaseStartsWith(text);
    // Within those beginning with the text, the one equal to it sorts first.
    return {starting.first, std::partition_point(starting.first, starting.second,
                                                 [&](std::size_t i) { return Base(i) == text; })};
}

CIndexNameLookup::Range CIndexNameLookup::BaseStartsWith(std::string_view text) const {
    const std::size_t* const begin = m_byBase.data();
    const std::size_t* const end = begin + m_byBase.size();
    const std::size_t* const first =
        std::partition_point(begin, end, [&](std::size_t i) { return Base(i) < text; });
    return {first, std::partition_point(first, end,
                                        [&](std::size_t i) { return Base(i).starts_with(text); })};
}

CIndexNameLookup::Range CIndexNameLookup::ReversedBaseStartsWith(std::string_view text) const {
    const std::size_t* const begin = m_byReversedBase.data();
    const std::size_t* const end = begin + m_byReversedBase.size();
    const std::size_t* const first = std::partition_point(
        begin, end, [&](std::size_t i) { return std::string_view(m_reversedBases[i]) < text; });
    return {first, std::partition_point(first, end, [&](std::size_t i) {
                return std::string_view(m_reversedBases[i]).starts_with(text);
            })};
}

void CIndexNameLookup::Add(Range range, std::vector<std::size_t>& out) {
    for (const std::size_t* it = range.first; it != range.second; ++it) {
        if (m_seen[*it] != m_entry) {
            m_seen[*it] = m_entry;
            out.push_back(*it);
        }
    }
}

void CIndexNameLookup::AddLonger(Range range, std::size_t length, std::vector<std::size_t>& out) {
    for (const std::size_t* it = range.first; it != range.second; ++it) {
        const std::size_t baseLength = m_baseLength[*it];
        if (baseLength > length && baseLength - length < kMaxMissing && m_seen[*it] != m_entry) {
            m_seen[*it] = m_entry;
            out.push_back(*it);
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
    // F is N: then G is N without its extension.
    Add(BaseEquals(full.substr(0, full.rfind('.'))), out);
    // G is B, or G is what follows the folders' names at the start of B (an empty G too).
    for (std::size_t skip = 0; skip <= b.size(); ++skip)
        Add(BaseEquals(b.substr(skip)), out);
    // B begins or ends G; an empty B begins every G.
    AddLonger(BaseStartsWith(b), b.size(), out);
    if (!b.empty()) {
        const std::string reversed(b.rbegin(), b.rend());
        AddLonger(ReversedBaseStartsWith(reversed), b.size(), out);
    }
    std::sort(out.begin(), out.end());
}
