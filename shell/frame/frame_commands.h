#pragma once

#include <vector>

// One entry of the main window's menus: a command id, its menu text, its status-bar prompt and
// its tool tip (string-table ids; 0 where there is none) and its key. Id 0 is a separator, or a
// submenu when it has items.
struct FrameCommand {
    unsigned id = 0;
    unsigned text = 0;
    unsigned prompt = 0; // string id: the command's own id, when the table holds a prompt for it
    const char* shortcut = nullptr;
    unsigned tip = 0;
    std::vector<FrameCommand> items; // a submenu's entries
};

struct FrameMenu {
    unsigned title; // string id
    std::vector<FrameCommand> items;
};

// The main menu bar, in order.
const std::vector<FrameMenu>& MainMenus();
// The tool bar's buttons, in order (0: separator).
const std::vector<unsigned>& ToolBarCommands();
// The recording tool bar's commands that no menu holds (Start/Stop is in the Macro menu).
const std::vector<FrameCommand>& RecordingCommands();
// Commands the frame has keys for but no menu entry: the next and previous pane, and help.
const std::vector<FrameCommand>& KeyOnlyCommands();
// The key of the Delete command, which is off while a name is edited in place.
inline constexpr const char* kDeleteKey = "Del";
