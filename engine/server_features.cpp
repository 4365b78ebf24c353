/*
 * Scans a FEAT reply line by line and sets a flag for each feature it knows by its first word;
 * other lines change nothing.
 */
#include "engine/server_features.h"

#include <sstream>

namespace {

std::string UpperFirstWord(const std::string& line) {
    std::size_t begin = line.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return {};
    // getline splits at "\n" only, so the "\r" of a CRLF must end the word too, or "UTF8\r" would
    // not match.
    const std::size_t end = line.find_first_of(" \t\r", begin);
    std::string word = line.substr(begin, end == std::string::npos ? end : end - begin);
    for (char& c : word)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return word;
}

} // namespace

ServerFeatures ParseFeatures(const std::string& replyText) {
    ServerFeatures features;
    std::istringstream lines(replyText);
    std::string line;
    while (std::getline(lines, line)) {
        const std::string word = UpperFirstWord(line);
        if (word == "MLST" || word == "MLSD")
            features.mlsd = true;
        else if (word == "UTF8")
            features.utf8 = true;
    }
    return features;
}
