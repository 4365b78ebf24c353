#pragma once

#include <string>

// The maker's home page, the target of its shortcut.
inline constexpr const char* kHomePageUrl = "https://www.maravex.example/";

// The installed program and readme, by name in the destination folder.
inline constexpr const char* kProgramName = "navlo";
inline constexpr const char* kReadmeName = "Readme.txt";

// The three desktop entries of the program group, as text. Empty when the destination cannot
// be written in an entry (a line break in it).
std::string ProgramEntry(const std::string& destination);
std::string ReadmeEntry(const std::string& destination);
std::string HomePageEntry();

// Writes the three entries into `groupFolder`; an entry that cannot be written is skipped.
void CreateShortcuts(const std::string& groupFolder, const std::string& destination);

// A local path as a file: URL, each byte outside the unreserved set and "/" percent-encoded.
std::string FileUrl(const std::string& path);
