#pragma once

#include <QString>
#include <string_view>

// Text from a server, as bytes, for display: UTF-8 when it is valid UTF-8, else Latin-1, so
// that an older server's accented names still show as letters rather than replacement marks;
// invisible characters but TAB, LF and CR shown as escapes (TextForDisplay).
QString DecodeServerText(std::string_view bytes);
