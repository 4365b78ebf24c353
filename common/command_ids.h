#pragma once

// The command ids of the menus, the tool bar, the context menus and the keys, shared by the main
// window, the views, the document and the tests. A command's status-bar prompt sits under the
// same number in the string table.
namespace Cmd {

// The comms status.
inline constexpr unsigned kCancel = 2032;

// Folder, File, View and Tools commands.
inline constexpr unsigned kUseAsIndex = 32000;
inline constexpr unsigned kSmallIcons = 32001;
inline constexpr unsigned kList = 32002;
inline constexpr unsigned kDetails = 32004;
inline constexpr unsigned kIndexFile = 32005;
inline constexpr unsigned kSystemOptions = 32006;
inline constexpr unsigned kFileProperties = 32007;
inline constexpr unsigned kSend = 32009;
inline constexpr unsigned kRetrieve = 32010;
inline constexpr unsigned kRetrieveAs = 32011;
inline constexpr unsigned kSortByName = 32013;
inline constexpr unsigned kSortByType = 32015;
inline constexpr unsigned kSortBySize = 32017;
inline constexpr unsigned kSortByDescription = 32019;
inline constexpr unsigned kSortByDate = 32021;
inline constexpr unsigned kUseAsMasterIndex = 32022;
inline constexpr unsigned kLineUpIcons = 32023;
inline constexpr unsigned kRefresh = 32025;
inline constexpr unsigned kFolderProperties = 32027;
inline constexpr unsigned kServerProperties = 32028;
inline constexpr unsigned kFind = 32029;
inline constexpr unsigned kListFile = 32034;
inline constexpr unsigned kAutoRefresh = 32035;
inline constexpr unsigned kFindNext = 32036;
// Search > Find in All Servers: the catalogue of every site map.
inline constexpr unsigned kFindAll = 65150;
inline constexpr unsigned kView = 32037;
inline constexpr unsigned kMasterIndexFile = 32038;
inline constexpr unsigned kLargeIcons = 32040;
inline constexpr unsigned kTag = 32041;
inline constexpr unsigned kTagAll = 32042;
inline constexpr unsigned kUntagAll = 32043;
inline constexpr unsigned kRetrieveTagged = 32044;
inline constexpr unsigned kRefreshSubfolders = 32045;
inline constexpr unsigned kStartRecording = 32046; // Start/Stop Recording
inline constexpr unsigned kRestartRecording = 32047;
inline constexpr unsigned kPauseRecording = 32048;
inline constexpr unsigned kRunMacro = 32049;
inline constexpr unsigned kSendFolder = 32050;
inline constexpr unsigned kDelete = 32051;
inline constexpr unsigned kEditMacro = 32052;
inline constexpr unsigned kMacros = 32053; // Run / Edit Macros
inline constexpr unsigned kSearchInternet = 32054;
inline constexpr unsigned kSendAs = 32055;
inline constexpr unsigned kNewFolder = 32056;
inline constexpr unsigned kDeleteFolder = 32057;
inline constexpr unsigned kManualGet = 32058;
inline constexpr unsigned kUntag = 32059;
inline constexpr unsigned kRetrieveFolder = 32060; // the folder's whole subtree, queued

// Server, Help and window commands.
inline constexpr unsigned kNewConnection = 57600;
inline constexpr unsigned kOpen = 57601;
inline constexpr unsigned kClose = 57602;
inline constexpr unsigned kSave = 57603;
inline constexpr unsigned kSaveAs = 57604;
// The recent server files, newest first.
inline constexpr unsigned kRecentFileFirst = 57616;
inline constexpr unsigned kRecentFileLast = 57631;
inline constexpr unsigned kAbout = 57664;
inline constexpr unsigned kExit = 57665;
inline constexpr unsigned kHelpIndex = 57666;
inline constexpr unsigned kUsingHelp = 57667;
inline constexpr unsigned kContextHelp = 57668;
inline constexpr unsigned kHelp = 57669;
inline constexpr unsigned kNextPane = 57680;
inline constexpr unsigned kPreviousPane = 57681;
inline constexpr unsigned kToolbar = 59392;
inline constexpr unsigned kStatusBar = 59393;

} // namespace Cmd
