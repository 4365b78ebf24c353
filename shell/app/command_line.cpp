/*
 * Sorts the trimmed command line into a "-get" request, a "-run" macro name or a server file,
 * leaving the kind at None when nothing remains.
 */
#include "shell/app/command_line.h"

#include <algorithm>
#include <cctype>

namespace {

std::string Trim(const std::string& text) {
    const auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
    auto first = std::find_if_not(text.begin(), text.end(), isSpace);
    // Searching backwards finds the last non-space character, and base() gives the position just
    // after it. For blank text first is the end and last the beginning, so the result is empty.
    auto last = std::find_if_not(text.rbegin(), text.rend(), isSpace).base();
    return first < last ? std::string(first, last) : std::string();
}

} // namespace

StartRequest ParseStartRequest(const std::string& commandLine) {
    const std::string line = Trim(commandLine);
    StartRequest request;
    const std::size_t space = line.find(' ');
    // Demands at least one character between the dash and the space. "-get a" has its space at 4,
    // giving "get" and "a"; "-get" alone becomes a server file.
    if (space != std::string::npos && space >= 2 && line.front() == '-') {
        std::string keyword = line.substr(1, space - 1);
        std::transform(keyword.begin(), keyword.end(), keyword.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (keyword == "GET") {
            request.kind = StartRequest::Kind::Get;
            request.rest = line.substr(space + 1);
            return request;
        }
        if (keyword == "RUN") {
            request.kind = StartRequest::Kind::Run;
            request.rest = line.substr(space + 1);
            return request;
        }
    }
    if (!line.empty()) {
        request.kind = StartRequest::Kind::OpenServerFile;
        request.rest = line;
    }
    return request;
}
