#pragma once

// Command ids of the folder tree and the file list: the ids of the menus and tool bar, whose
// status-bar prompts sit under the same numbers in the string table.
namespace ViewCmd {
inline constexpr unsigned kUseAsIndex = 32000;
inline constexpr unsigned kSmallIcons = 32001;
inline constexpr unsigned kList = 32002;
inline constexpr unsigned kDetails = 32004;
inline constexpr unsigned kFileProperties = 32007;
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
inline constexpr unsigned kView = 32037;
inline constexpr unsigned kLargeIcons = 32040;
inline constexpr unsigned kTag = 32041;
inline constexpr unsigned kTagAll = 32042;
inline constexpr unsigned kUntagAll = 32043;
inline constexpr unsigned kRefreshSubfolders = 32045;
inline constexpr unsigned kDelete = 32051;
inline constexpr unsigned kNewFolder = 32056;
inline constexpr unsigned kDeleteFolder = 32057;
inline constexpr unsigned kUntag = 32059;
// Frame commands offered in the server's context menu.
inline constexpr unsigned kOpen = 57601;
inline constexpr unsigned kSave = 57603;
inline constexpr unsigned kSaveAs = 57604;
} // namespace ViewCmd
