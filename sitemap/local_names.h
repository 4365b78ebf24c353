#pragma once

#include <string>

// A local path to retrieve into that names no existing file: the path itself when it is free,
// else "(1)", "(2)", ... put before the last "." of the file name (or after it when it has
// none): readme.txt, readme(1).txt, readme(2).txt. An existing local file is never overwritten.
std::string FreeLocalName(const std::string& path);

// `folder` + "/" (unless it already ends with one) + `name`.
std::string JoinLocalPath(const std::string& folder, const std::string& name);

// A remote file name made safe to use as a local file name inside a folder: names holding
// "/" or NUL, and the names "." and "..", would lead outside that folder; such a name keeps its
// text with each "/" as "_" and "." or ".." spelt with a leading "_". A name ending in the
// partial files' suffix gets a trailing "_", so no remote name is ever a partial file's.
std::string SafeLocalFileName(const std::string& remoteName);
