/*
 * Turns navlo's start arguments into a StartRequest. A whole command line is first split into
 * words and then takes the same path as an argument list, so one set of rules decides both. Blank
 * arguments are dropped, the first one left selects the kind, and the rest become its operands.
 */
#include "apps/navlo/command_line.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace {

std::string Upper(std::string text) {
    // Taken as unsigned char because std::toupper is undefined for negative values, which bytes
    // above 127 can be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

std::string Joined(std::vector<std::string>::const_iterator first,
                   std::vector<std::string>::const_iterator last) {
    std::string text;
    for (auto it = first; it != last; ++it)
        text += (it == first ? "" : " ") + *it;
    return text;
}

bool Blank(const std::string& text) {
    // True for empty text too, since all_of holds on an empty range.
    return std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return std::isspace(c) != 0; });
}

} // namespace

StartRequest ParseStartArguments(const std::vector<std::string>& given) {
    // Blank arguments say nothing: a starter that passes "" still starts the plain window.
    std::vector<std::string> arguments;
    std::copy_if(given.begin(), given.end(), std::back_inserter(arguments),
                 [](const std::string& argument) { return !Blank(argument); });
    StartRequest request;
    if (arguments.empty())
        return request;
    // Only this copy is folded; the request keeps the arguments' own case.
    const std::string first = Upper(arguments.front());
    if (first == "--HELP" || first == "-H" || first == "-?") {
        request.kind = StartRequest::Kind::Usage;
        return request;
    }
    if (first == "-GET" || first == "-RUN") {
        // A switch standing alone becomes Usage, with rest and arguments left empty.
        request.kind = arguments.size() < 2 ? StartRequest::Kind::Usage
                       : first == "-GET"    ? StartRequest::Kind::Get
                                            : StartRequest::Kind::Run;
        request.arguments.assign(arguments.begin() + 1, arguments.end());
        request.rest = Joined(request.arguments.begin(), request.arguments.end());
        return request;
    }
    request.kind = StartRequest::Kind::OpenServerFile;
    request.rest = Joined(arguments.begin(), arguments.end());
    // One element, however many came in: "my" and "site file" give the single argument "my site
    // file".
    request.arguments = {request.rest};
    return request;
}

StartRequest ParseStartRequest(const std::string& commandLine) {
    std::istringstream words(commandLine);
    std::vector<std::string> arguments;
    for (std::string word; words >> word;)
        arguments.push_back(word);
    // "- get" is no switch: the two words name a file.
    return ParseStartArguments(arguments);
}
