#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue_entry.h"

// The rules a catalogue search answers by, the same for every store.
//
// Names follow Find's wildcard rules (index/name_pattern.h). A description's words are the
// runs of ASCII letters, digits and bytes of 128 or more (so any UTF-8 letter), compared
// without regard to ASCII case; a query's words must all be among them.
class CCatalogueMatcher {
public:
    explicit CCatalogueMatcher(const CatalogueQuery& query);

    bool Matches(const CatalogueServer& server, const CatalogueRow& row) const;

    const std::string& NamePattern() const { return m_name; }
    const std::vector<std::string>& Words() const { return m_words; }

private:
    std::string m_name;
    std::string m_server;
    std::vector<std::string> m_words;
};

// The words of a text by the rule above, in ASCII lower case, each once, in order of first
// appearance.
std::vector<std::string> CatalogueWords(std::string_view text);

// The ASCII trigrams (lower case, each once) that every name matching `pattern` holds: those of
// the runs of ASCII characters between its wildcards.
std::vector<std::string> CatalogueNameTrigrams(std::string_view pattern);

// The texts between the wildcards of `pattern` that are 3 bytes or longer, in order.
std::vector<std::string> CatalogueNameRuns(std::string_view pattern);

// The pattern as an SQL LIKE pattern that every matching name also matches: "*" and "?" become
// "%" (a "?" may be a byte of a longer character), "%", "_" and "\" are escaped with "\".
std::string CatalogueLikePattern(std::string_view pattern);

// "address:port", with brackets around an IPv6 address.
std::string CatalogueServerName(const CatalogueServer& server);
