#pragma once

#include <string>

// Where a message that is already a text goes: the message dialog's show-by-text in the
// windows, a recorder in tests. Styles and results are those of sitemap/message_host.h.
class ITextMessageHost {
public:
    virtual ~ITextMessageHost() = default;
    virtual int ShowMessageText(const std::string& text, unsigned style,
                                const std::string& details) = 0;
};
