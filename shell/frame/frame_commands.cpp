#include "shell/frame/frame_commands.h"

const std::vector<FrameMenu>& MainMenus() {
    static const std::vector<FrameMenu> menus = {
        {"&Server",
         {{57600, "&New Connection", 57600, "Ctrl+N"},
          {57601, "&Open...", 57601, "Ctrl+O"},
          {57603, "&Save", 57603, "Ctrl+S"},
          {57604, "Save &As...", 57604, nullptr},
          {0},
          {0}, // the recent server files are shown between these two
          {57665, "E&xit", 57665, nullptr}}},
        {"Fol&der",
         {{32025, "Re&fresh", 32025, nullptr},
          {32045, "Refresh &Subfolders...", 32045, nullptr},
          {0},
          {32056, "&New Folder", 32056, nullptr},
          {32057, "&Delete Folder", 32057, nullptr},
          {32035, "&Auto Refresh", 32035, nullptr}}},
        {"&File",
         {{32037, "&View", 32037, nullptr},
          {0},
          {32010, "&Retrieve", 32010, nullptr},
          {32011, "Retrieve &As...", 32011, nullptr},
          {32044, "Retrie&ve Tagged Files", 32044, nullptr},
          {0},
          {32009, "&Send", 32009, nullptr},
          {32055, "S&end As", 32055, nullptr},
          {32050, "Send Folder &Contents", 32050, nullptr},
          {0},
          {32051, "Delete", 32051, "Del"},
          {0},
          {32041, "&Tag Selected File(s)", 32041, nullptr},
          {32059, "&Untag Selected File(s)", 32059, nullptr},
          {32042, "Ta&g All", 32042, nullptr},
          {32043, "&Untag All", 32043, nullptr}}},
        {"&View",
         {{59392, "&Toolbar", 59392, nullptr},
          {59393, "&Status Bar", 59393, nullptr},
          {0},
          {32040, "Lar&ge Icons", 32040, nullptr},
          {32001, "S&mall Icons", 32001, nullptr},
          {32002, "&List", 32002, nullptr},
          {32004, "&Details", 32004, nullptr},
          {0},
          {32013, "Arrange by &Name", 32013, nullptr},
          {32015, "Arrange by &Type", 32015, nullptr},
          {32017, "Arrange by &Size", 32017, nullptr},
          {32019, "Arrange by Des&cription", 32019, nullptr},
          {32021, "Arrange by &Date", 32021, nullptr},
          {0},
          {32006, "S&ystem Options...", 32006, nullptr}}},
        {"Searc&h", {{32054, "&Search the Internet", 32054, nullptr}}},
        {"&Tools", {{32058, "&Get File Manually", 32058, nullptr}}},
        {"&Help", {{57664, "&About navlo...", 0, nullptr}}},
    };
    return menus;
}

const std::vector<unsigned>& ToolBarCommands() {
    static const std::vector<unsigned> buttons = {57600, 57601, 57603, 0,   32025,
                                                  32010, 32037, 0,     2032};
    return buttons;
}
