#include "shell/frame/frame_commands.h"

#include "common/command_ids.h"
#include "common/string_table.h"

namespace {

// A command whose status-bar prompt is under its own id.
FrameCommand C(unsigned id, unsigned text, const char* shortcut = nullptr, unsigned tip = 0) {
    // The id is used twice, as command and as prompt string. The shortcut is kept as a bare
    // pointer, so it must be a literal or something else that lives as long as the tables.
    return FrameCommand{id, text, id, shortcut, tip, {}};
}

// All fields at their defaults: id 0 and no items is what marks a separator.
FrameCommand Separator() {
    return FrameCommand{};
}

// Also has id 0, so only its items tell it from a separator; with an empty list it would be taken
// for one.
FrameCommand Submenu(unsigned text, std::vector<FrameCommand> items) {
    return FrameCommand{0, text, 0, nullptr, 0, std::move(items)};
}

} // namespace

const std::vector<FrameMenu>& MainMenus() {
    using namespace Cmd;
    static const std::vector<FrameMenu> menus = {
        {IDS_MENU_SERVER,
         {C(kNewConnection, IDS_MENU_NEW_CONNECTION, "Ctrl+N", IDS_TIP_NEW_CONNECTION),
          C(kOpen, IDS_MENU_OPEN, "Ctrl+O", IDS_TIP_OPEN),
          C(kSave, IDS_MENU_SAVE, "Ctrl+S", IDS_TIP_SAVE), C(kSaveAs, IDS_MENU_SAVE_AS),
          Separator(),
          Separator(), // the recent server files are shown between these two
          C(kExit, IDS_MENU_EXIT, "Ctrl+Q")}},
        {IDS_MENU_FOLDER,
         {C(kRefresh, IDS_MENU_REFRESH, nullptr, IDS_TIP_REFRESH),
          C(kRefreshSubfolders, IDS_MENU_REFRESH_SUBFOLDERS),
          C(kRetrieveFolder, IDS_MENU_RETRIEVE_FOLDER), Separator(),
          C(kNewFolder, IDS_MENU_NEW_FOLDER, nullptr, IDS_TIP_NEW_FOLDER),
          C(kDeleteFolder, IDS_MENU_DELETE_FOLDER, nullptr, IDS_TIP_DELETE_FOLDER),
          C(kAutoRefresh, IDS_MENU_AUTO_REFRESH)}},
        {IDS_MENU_FILE,
         {C(kView, IDS_MENU_VIEW_FILE, nullptr, IDS_TIP_VIEW), Separator(),
          C(kRetrieve, IDS_MENU_RETRIEVE, nullptr, IDS_TIP_RETRIEVE),
          C(kRetrieveAs, IDS_MENU_RETRIEVE_AS), C(kRetrieveTagged, IDS_MENU_RETRIEVE_TAGGED),
          Separator(), C(kSend, IDS_MENU_SEND), C(kSendAs, IDS_MENU_SEND_AS),
          C(kSendFolder, IDS_MENU_SEND_FOLDER, nullptr, IDS_TIP_SEND_FOLDER), Separator(),
          C(kDelete, IDS_MENU_DELETE, kDeleteKey, IDS_TIP_DELETE_FILE), Separator(),
          C(kTag, IDS_MENU_TAG), C(kUntag, IDS_MENU_UNTAG), C(kTagAll, IDS_MENU_TAG_ALL),
          C(kUntagAll, IDS_MENU_UNTAG_ALL)}},
        {IDS_MENU_VIEW,
         {C(kToolbar, IDS_MENU_TOOLBAR), C(kStatusBar, IDS_MENU_STATUS_BAR), Separator(),
          C(kLargeIcons, IDS_MENU_LARGE_ICONS), C(kSmallIcons, IDS_MENU_SMALL_ICONS),
          C(kList, IDS_MENU_LIST), C(kDetails, IDS_MENU_DETAILS), Separator(),
          Submenu(IDS_MENU_ARRANGE_ICONS,
                  {C(kSortByName, IDS_MENU_BY_NAME), C(kSortByType, IDS_MENU_BY_TYPE),
                   C(kSortBySize, IDS_MENU_BY_SIZE), C(kSortByDescription, IDS_MENU_BY_DESCRIPTION),
                   C(kSortByDate, IDS_MENU_BY_DATE)}),
          C(kLineUpIcons, IDS_MENU_LINE_UP_ICONS), Separator(),
          C(kSystemOptions, IDS_MENU_SYSTEM_OPTIONS),
          C(kServerProperties, IDS_MENU_SERVER_OPTIONS)}},
        {IDS_MENU_SEARCH,
         {C(kFind, IDS_MENU_FIND, "Ctrl+F", IDS_TIP_FIND), C(kFindNext, IDS_MENU_FIND_NEXT, "F3"),
          C(kFindAll, IDS_MENU_FIND_ALL), Separator(),
          C(kSearchInternet, IDS_MENU_SEARCH_INTERNET, nullptr, IDS_TIP_SEARCH_INTERNET)}},
        {IDS_MENU_MACRO,
         {C(kStartRecording, IDS_MENU_START_RECORDING, nullptr, IDS_TIP_START_RECORDING),
          C(kMacros, IDS_MENU_MACROS, nullptr, IDS_TIP_MACROS)}},
        {IDS_MENU_TOOLS,
         {C(kUseAsIndex, IDS_MENU_USE_AS_INDEX, nullptr, IDS_TIP_USE_AS_INDEX),
          C(kUseAsMasterIndex, IDS_MENU_USE_AS_MASTER_INDEX), C(kIndexFile, IDS_MENU_INDEX_FILE),
          C(kMasterIndexFile, IDS_MENU_MASTER_INDEX_FILE), Separator(),
          C(kListFile, IDS_MENU_LIST_FILE), Separator(),
          C(kManualGet, IDS_MENU_MANUAL_GET, nullptr, IDS_TIP_MANUAL_GET)}},
        {IDS_MENU_HELP,
         {C(kHelpIndex, IDS_MENU_HELP_INDEX), C(kUsingHelp, IDS_MENU_USING_HELP), Separator(),
          C(kAbout, IDS_MENU_ABOUT, nullptr, IDS_TIP_ABOUT)}},
    };
    return menus;
}

const std::vector<unsigned>& ToolBarCommands() {
    using namespace Cmd;
    // Five zeros split thirteen buttons into six groups, the first being New Connection, Open and
    // Save. kContextHelp has no menu entry; its key and tip come from KeyOnlyCommands.
    static const std::vector<unsigned> buttons = {
        kNewConnection,  kOpen,     kSave,           0, kRefresh,
        kUseAsIndex,     kRetrieve, kView,           0, kFind,
        kSearchInternet, 0,         kStartRecording, 0, kAbout,
        kContextHelp,    0,         kCancel};
    return buttons;
}

const std::vector<FrameCommand>& RecordingCommands() {
    using namespace Cmd;
    // The prompt string serves as both text and tool tip here, because these commands have no menu
    // text of their own. Start/Stop must not be added: it already has its entry in the Macro menu,
    // and a second one would describe the same id twice.
    static const std::vector<FrameCommand> commands = {
        C(kPauseRecording, IDS_PROMPT_PAUSE_RECORDING, nullptr, IDS_PROMPT_PAUSE_RECORDING),
        C(kRestartRecording, IDS_PROMPT_RESTART_RECORDING, nullptr, IDS_PROMPT_RESTART_RECORDING),
        C(kEditMacro, IDS_PROMPT_EDIT_MACRO, nullptr, IDS_PROMPT_EDIT_MACRO),
        C(kRunMacro, IDS_PROMPT_RUN_MACRO, nullptr, IDS_PROMPT_RUN_MACRO),
    };
    return commands;
}

const std::vector<FrameCommand>& KeyOnlyCommands() {
    using namespace Cmd;
    // Text 0 means there is nothing to show in a menu. Only kContextHelp has a tip, as it is the
    // only one of these that is also a tool bar button.
    static const std::vector<FrameCommand> keys = {
        C(kNextPane, 0, "F6"),
        C(kPreviousPane, 0, "Shift+F6"),
        C(kHelp, 0, "F1"),
        C(kContextHelp, 0, "Shift+F1", IDS_TIP_HELP),
    };
    return keys;
}
