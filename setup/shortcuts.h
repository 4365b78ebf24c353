#pragma once

#include <string>

// The maker's home page, the target of its shortcut.
inline constexpr const char* kHomePageUrl = "https://www.maravex.example/";

// The installed program and readme, by name in the destination folder.
inline constexpr const char* kProgramName = "navlo";
inline constexpr const char* kReadmeName = "Readme.txt";

// The program's icon in the user's icon theme (icons/hicolor/48x48/apps/NAME.png): the name
// navlo registers its icon under at each start, so that both write the same file.
inline constexpr const char* kProgramIconName = "ostrello-navlo";

// The three desktop entries of the program group, as text; each is an application entry, which
// menus show (they hide link entries). The readme and the home page open with xdg-open. Empty
// when the destination cannot be written in an entry (a line break in it).
std::string ProgramEntry(const std::string& destination);
std::string ReadmeEntry(const std::string& destination);
std::string HomePageEntry();

// Writes the three entries into `groupFolder`; an entry that cannot be written is skipped.
void CreateShortcuts(const std::string& groupFolder, const std::string& destination);

// Removes from `groupFolder` the entries that setup made there for the installation in
// `destination`: only a regular file of an entry's name whose command (or, from earlier setups,
// link target) is the one setup writes for that installation. Anything else stays.
void RemoveShortcuts(const std::string& groupFolder, const std::string& destination);

// A local path as a file: URL, each byte outside the unreserved set and "/" percent-encoded.
std::string FileUrl(const std::string& path);
