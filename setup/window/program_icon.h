#pragma once

#include <string>

// navlo's icon at 48 x 48 as PNG bytes, drawn as navlo draws it, for the program's shortcut.
// Needs no application object: the unattended mode has none.
std::string ProgramIconPng();
