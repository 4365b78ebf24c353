#include "shell/frame/frame_commands.h"

#include "common/string_table.h"

namespace {

FrameCommand C(unsigned id, const char* text, unsigned prompt, const char* shortcut = nullptr,
               unsigned tip = 0) {
    return FrameCommand{id, text, prompt, shortcut, tip, {}};
}

FrameCommand Separator() {
    return C(0, nullptr, 0);
}

FrameCommand Submenu(const char* text, std::vector<FrameCommand> items) {
    return FrameCommand{0, text, 0, nullptr, 0, std::move(items)};
}

} // namespace

const std::vector<FrameMenu>& MainMenus() {
    static const std::vector<FrameMenu> menus = {
        {"&Server",
         {C(57600, "&New Connection", 57600, "Ctrl+N", IDS_TIP_NEW_CONNECTION),
          C(57601, "&Open...", 57601, "Ctrl+O", IDS_TIP_OPEN),
          C(57603, "&Save", 57603, "Ctrl+S", IDS_TIP_SAVE), C(57604, "Save &As...", 57604),
          Separator(),
          Separator(), // the recent server files are shown between these two
          C(57665, "E&xit", 57665, "Ctrl+Q")}},
        {"Fol&der",
         {C(32025, "Re&fresh", 32025, nullptr, IDS_TIP_REFRESH),
          C(32045, "Refresh &Subfolders...", 32045), Separator(),
          C(32056, "&New Folder", 32056, nullptr, IDS_TIP_NEW_FOLDER),
          C(32057, "&Delete Folder", 32057, nullptr, IDS_TIP_DELETE_FOLDER),
          C(32035, "&Auto Refresh", 32035)}},
        {"&File",
         {C(32037, "&View", 32037, nullptr, IDS_TIP_VIEW), Separator(),
          C(32010, "&Retrieve", 32010, nullptr, IDS_TIP_RETRIEVE),
          C(32011, "Retrieve &As...", 32011), C(32044, "Retrie&ve Tagged Files", 32044),
          Separator(), C(32009, "&Send", 32009), C(32055, "S&end As", 32055),
          C(32050, "Send Folder &Contents", 32050, nullptr, IDS_TIP_SEND_FOLDER), Separator(),
          C(32051, "Delete", 32051, kDeleteKey, IDS_TIP_DELETE_FILE), Separator(),
          C(32041, "&Tag Selected File(s)", 32041), C(32059, "&Untag Selected File(s)", 32059),
          C(32042, "Ta&g All", 32042), C(32043, "&Untag All", 32043)}},
        {"&View",
         {C(59392, "&Toolbar", 59392), C(59393, "&Status Bar", 59393), Separator(),
          C(32040, "Lar&ge Icons", 32040), C(32001, "S&mall Icons", 32001),
          C(32002, "&List", 32002), C(32004, "&Details", 32004), Separator(),
          Submenu("Arrange &Icons",
                  {C(32013, "by &Name", 32013), C(32015, "by &Type", 32015),
                   C(32017, "by &Size", 32017), C(32019, "by Des&cription", 32019),
                   C(32021, "by &Date", 32021)}),
          C(32023, "Li&ne up Icons", 32023), Separator(), C(32006, "S&ystem Options...", 32006)}},
        {"Searc&h", {C(32054, "&Search the Internet", 32054, nullptr, IDS_TIP_SEARCH_INTERNET)}},
        {"&Tools", {C(32058, "&Get File Manually", 32058, nullptr, IDS_TIP_MANUAL_GET)}},
        {"&Help",
         {C(57666, "&Index", 57666), C(57667, "&Using Help", 57667), Separator(),
          C(57664, "&About navlo...", 57664, nullptr, IDS_TIP_ABOUT)}},
    };
    return menus;
}

const std::vector<unsigned>& ToolBarCommands() {
    static const std::vector<unsigned> buttons = {57600, 57601, 57603, 0,     32025, 32010, 32037,
                                                  0,     32054, 0,     57664, 57668, 0,     2032};
    return buttons;
}

const std::vector<FrameCommand>& KeyOnlyCommands() {
    static const std::vector<FrameCommand> keys = {
        C(57680, nullptr, 57680, "F6"),
        C(57681, nullptr, 57681, "Shift+F6"),
        C(57669, nullptr, 57669, "F1"),
        C(57668, nullptr, 57668, "Shift+F1", IDS_TIP_HELP),
    };
    return keys;
}
