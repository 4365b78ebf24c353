#pragma once

#include <string>
#include <string_view>

#include "common/string_ids.h"

// The text stored under `id`, or an empty text when the table has none.
std::string_view LoadString(unsigned id);

// The text under `id` with each "%s" replaced, in order, by the next argument.
std::string FormatString(unsigned id, std::initializer_list<std::string_view> args);
