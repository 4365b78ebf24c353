#pragma once

#include <ostream>

#include "macro/macro.h"

// Writes the macros in their canonical text form: one line per step, TAB-separated and
// LF-ended: the macro name, the step class, then the step's properties as name=value sorted
// by name. A macro without steps gives one line with its name alone. Names and values escape
// backslash, TAB, CR and LF.
void DumpMacros(const MacroList& macros, std::ostream& out);
