#pragma once

#include <string>

// The folder of the running program file, without a final "/"; empty when it cannot be told.
// Default folders of the settings lie under it.
std::string ProgramFolder();

// The running program file's full path; empty when it cannot be told.
std::string ProgramPath();
