#pragma once

#include <string>
#include <vector>

// What navlo is asked to do by its command line.
struct StartRequest {
    enum class Kind { None, Get, Run, OpenServerFile, Usage };
    Kind kind = Kind::None;
    // The "-get" request, the macro name or the server file's path, as one text (the
    // arguments joined by single blanks): for titles and messages.
    std::string rest;
    // The arguments after the switch, each as given: a blank inside one stays inside it.
    std::vector<std::string> arguments;
};

// The arguments after the program name. "-get URL [as:LOCAL] ..." and "-run NAME" (the switch in
// any case) are switches; "--help", "-h", "-?", and "-get" or "-run" with nothing after them ask
// for the usage text; anything else that is not empty names a server file (or an ftp:// address)
// to open, its arguments joined by single blanks, as starters that split a path at its blanks
// expect.
StartRequest ParseStartArguments(const std::vector<std::string>& arguments);

// The same for a whole command line, split at blanks (no quoting): for starters and tests that
// have the line as one text.
StartRequest ParseStartRequest(const std::string& commandLine);
