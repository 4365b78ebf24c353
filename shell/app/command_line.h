#pragma once

#include <string>

// What navlo is asked to do by its command line: the text its starter passed after the program
// name (the arguments joined with single spaces).
struct StartRequest {
    enum class Kind { None, Get, Run, OpenServerFile };
    Kind kind = Kind::None;
    std::string rest; // the "-get" request, the macro name, or the server file's path
};

// "-get REQUEST" and "-run NAME" (keyword in any case, then one space) are switches; anything
// else that is not empty names a server file to open.
StartRequest ParseStartRequest(const std::string& commandLine);
