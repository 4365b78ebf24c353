#pragma once

#include <functional>
#include <optional>
#include <vector>

// What the window does once a command of its own has run.
enum class AfterCommand {
    kRefreshAndRegainKeyboard, // most commands: the states they changed, the keyboard back
    kRefreshCommands,          // the macro commands, whose dialogs end their own way
    kNothing,                  // Cancel and Exit: the engine or the closing window moves on
};

// One command the main window handles itself: what it does and when it is enabled. An entry
// without an enable rule is enabled as the views, and then the document, say.
struct FrameCommandHandler {
    unsigned id = 0;
    std::function<void()> run;
    std::function<bool()> enabled; // empty: ask the views and the document
    AfterCommand after = AfterCommand::kRefreshAndRegainKeyboard;
};

// The main window's own commands, looked up by id; the views' and the document's commands are
// not in it.
class CFrameCommandTable {
public:
    explicit CFrameCommandTable(std::vector<FrameCommandHandler> handlers);
    // The command's entry; nullptr for a command the table does not hold.
    const FrameCommandHandler* Find(unsigned id) const;
    // The entry's own enable rule; none when the table does not hold the command or leaves it
    // to the views and the document.
    std::optional<bool> Enabled(unsigned id) const;

private:
    std::vector<FrameCommandHandler> m_handlers;
};
