#pragma once

#include <string>

// Styles of a message, as the message dialog shows them.
enum MessageStyle : unsigned {
    MSG_OK = 0x0,
    MSG_OK_CANCEL = 0x1,
    MSG_RETRY_CANCEL = 0x5,
    MSG_ICON_STOP = 0x10,
    MSG_ICON_QUESTION = 0x20,
    MSG_ICON_EXCLAMATION = 0x30,
    MSG_ICON_INFORMATION = 0x40,
};

// Results of a message: the left button, or the right button and closing.
enum MessageResult : int { MSG_RESULT_OK = 1, MSG_RESULT_CANCEL = 2 };

// Where the document's messages go: the message dialog in the windows, a script in tests.
class IMessageHost {
public:
    virtual ~IMessageHost() = default;
    // Shows the string-table text `stringId`, with an optional details text; returns the
    // button chosen.
    virtual int ShowMessage(unsigned stringId, unsigned style, const std::string& details) = 0;
};
