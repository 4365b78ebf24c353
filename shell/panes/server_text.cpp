/*
 * TextForDisplay picks the decoding; its result is read as UTF-8.
 */
#include "shell/panes/server_text.h"

#include "common/name_text.h"

QString DecodeServerText(std::string_view bytes) {
    return QString::fromStdString(TextForDisplay(bytes));
}
