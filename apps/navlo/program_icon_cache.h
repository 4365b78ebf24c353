#pragma once

#include <string>

// The program's 48-pixel icon as PNG bytes, for the desktop's registration. Drawing and encoding
// it costs every start some milliseconds (and a window system), so it is drawn once per build of
// the program and kept in the user's cache folder, where later starts read it.
std::string CachedProgramIconPng();
