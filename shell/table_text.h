#pragma once

#include <QString>
#include <string_view>

#include "common/string_table.h"

// The string-table text `id`, for a window.
inline QString TableText(unsigned id) {
    const std::string_view text = LoadString(id);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
