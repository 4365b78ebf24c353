#pragma once

// Numbers of the texts in the string table (see navlo_strings.inc).
enum StringId : unsigned {
#define STRING(symbol, id, text) symbol = id,
#include "common/navlo_strings.inc"
#include "common/setup_strings.inc"
#include "common/solvane_strings.inc"
#undef STRING
};
