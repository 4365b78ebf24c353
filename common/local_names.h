#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

// The suffix of partial files. No remote name reaches a local path with it: SafeLocalFileName
// gives such a name a trailing "_", so a listing can never ask for a partial file's name.
inline constexpr std::string_view kPartialFileSuffix = ".navlo-part";

// Where a local name to retrieve into was found, or why none could be.
struct FreeLocalNameResult {
    std::string path; // empty when the search failed
    int error = 0;    // the file system's errno when it failed (EACCES, ENOTDIR, ENAMETOOLONG...)
    bool ok() const { return error == 0; }
};

// A local path to retrieve into that names no existing file and none of `reserved` (paths
// already handed to transfers still pending): the path itself when it is free, else "(1)",
// "(2)", ... put before the last "." of the file name (or after it when it has none):
// readme.txt, readme(1).txt, readme(2).txt. An existing local file is never overwritten.
//
// A file name longer than the folder's file system takes (NAME_MAX, 255 bytes on most), less
// `suffixRoom` bytes kept free for a suffix the transfer adds to the name, is shortened to fit
// with its mark: the extension is kept when it is short, and a name that is
// valid UTF-8 is cut between characters. Any answer from the file system other than "no such
// file" (a folder that cannot be searched, a path through a file, a path too long) ends the
// search with that error, so the caller can say why instead of trying for ever.
FreeLocalNameResult FindFreeLocalName(const std::string& path,
                                      const std::unordered_set<std::string>& reserved = {},
                                      std::size_t suffixRoom = 0);

// The path FindFreeLocalName finds, or empty when it failed.
std::string FreeLocalName(const std::string& path);

// `folder` + "/" (unless it already ends with one) + `name`.
std::string JoinLocalPath(const std::string& folder, const std::string& name);

// A remote file name made safe to use as a local file name inside a folder: names holding
// "/" or NUL, and the names "." and "..", would lead outside that folder; such a name keeps its
// text with each "/" as "_" and "." or ".." spelt with a leading "_". A name ending in the
// partial files' suffix gets a trailing "_", so no remote name is ever a partial file's.
std::string SafeLocalFileName(const std::string& remoteName);
