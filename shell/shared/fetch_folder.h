#pragma once

#include <string>

// Where a fetched copy of the remote file `name` goes: a fresh folder inside this run's private
// folder (made on first use, readable by this user only, removed when the program ends) holding
// the name made safe as a local file name. Empty when no folder could be made.
std::string NewFetchPath(const std::string& name);
