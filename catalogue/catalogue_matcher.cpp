/*
 * Turns search text into what a store can look up, and decides whether one row answers a query.
 * The constructor prepares the query's patterns and words once; Matches then tests each row
 * against them. The free functions cut a pattern into trigrams, literal runs or a LIKE pattern.
 * These are looser than the pattern itself, so they narrow a search but do not settle it.
 */
#include "catalogue/catalogue_matcher.h"

#include <algorithm>

#include "index/name_pattern.h"

namespace {

bool IsWordByte(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

void AddOnce(std::vector<std::string>& list, std::string item) {
    if (std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(std::move(item));
}

} // namespace

std::vector<std::string> CatalogueWords(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    // Goes one step past the end so that a word touching the end of the text is added too: "Big
    // big FILE-v2" gives "big", "file" and "v2".
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && IsWordByte(static_cast<unsigned char>(text[i]))) {
            word += Lower(text[i]);
        } else if (!word.empty()) {
            AddOnce(words, std::move(word));
            word.clear();
        }
    }
    return words;
}

std::vector<std::string> CatalogueNameTrigrams(std::string_view pattern) {
    std::vector<std::string> trigrams;
    std::size_t run = 0; // ASCII literal characters just before i
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const auto c = static_cast<unsigned char>(pattern[i]);
        if (c == '*' || c == '?' || c >= 0x80 || c == 0) {
            run = 0;
            continue;
        }
        // In "*.Zip" the run reaches 3 at the "i" and gives ".zi", then "zip" at the "p". "ab*cd"
        // gives nothing, as neither run gets to 3.
        if (++run >= 3) {
            std::string trigram(pattern.substr(i - 2, 3));
            std::transform(trigram.begin(), trigram.end(), trigram.begin(), Lower);
            AddOnce(trigrams, std::move(trigram));
        }
    }
    return trigrams;
}

std::vector<std::string> CatalogueNameRuns(std::string_view pattern) {
    std::vector<std::string> runs;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= pattern.size(); ++i) {
        if (i == pattern.size() || pattern[i] == '*' || pattern[i] == '?') {
            // Counted in bytes, with the case kept: "ab*read?me" yields only "read".
            if (i - start >= 3)
                runs.emplace_back(pattern.substr(start, i - start));
            start = i + 1;
        }
    }
    return runs;
}

std::string CatalogueLikePattern(std::string_view pattern) {
    std::string like;
    bool wildcard = false; // the last thing written was a "%" of our own
    for (char c : pattern) {
        if (c == '*' || c == '?') {
            if (!wildcard)
                like += '%';
            wildcard = true;
            continue;
        }
        // Escaping keeps a literal character from acting as a wildcard, and neighbouring wildcards
        // share one "%": "a*?b_c" becomes "a%b\_c".
        if (c == '%' || c == '_' || c == '\\')
            like += '\\';
        like += c;
        wildcard = false;
    }
    return like;
}

std::string CatalogueServerName(const CatalogueServer& server) {
    const bool ipv6 = server.address.find(':') != std::string::npos;
    return (ipv6 ? "[" + server.address + "]" : server.address) + ":" + std::to_string(server.port);
}

CCatalogueMatcher::CCatalogueMatcher(const CatalogueQuery& query)
    : m_name(query.named.empty() ? std::string() : FindNamePattern(query.named)),
      m_server(query.server.empty() ? std::string() : FindNamePattern(query.server)),
      m_words(CatalogueWords(query.words)) {}

bool CCatalogueMatcher::Matches(const CatalogueServer& server, const CatalogueRow& row) const {
    if (!MatchesNamePattern(m_name, row.name))
        return false;
    // The pattern may fit the bare address or the form with the port, so "host" and "host:2121"
    // can both be asked for.
    if (!m_server.empty() && !MatchesNamePattern(m_server, server.address) &&
        !MatchesNamePattern(m_server, CatalogueServerName(server)))
        return false;
    if (m_words.empty())
        return true;
    // Whole words are compared: the query word "rea" does not find "read". The description is
    // split only for rows that passed the name and server tests.
    const std::vector<std::string> words = CatalogueWords(row.description);
    return std::all_of(m_words.begin(), m_words.end(), [&words](const std::string& w) {
        return std::find(words.begin(), words.end(), w) != words.end();
    });
}
