#pragma once

#include <vector>

// One entry of the main window's menus or tool bar: a command id, its menu text, its status-bar
// prompt and its tool tip (string-table texts; 0 where there is none). Id 0 is a separator.
struct FrameCommand {
    unsigned id = 0;
    const char* text = nullptr;
    unsigned prompt = 0; // string id: the command's own id, when the table holds a prompt for it
    const char* shortcut = nullptr;
};

struct FrameMenu {
    const char* title;
    std::vector<FrameCommand> items;
};

// The main menu bar, in order.
const std::vector<FrameMenu>& MainMenus();
// The tool bar's buttons, in order (0: separator).
const std::vector<unsigned>& ToolBarCommands();
