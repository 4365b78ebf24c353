#pragma once

#include <QIcon>
#include <QMimeType>
#include <string>

// File types by extension, as navlo's file list and solvane's results show them. Remote files
// have no contents to look at here, so the type is the desktop's MIME type for the name alone.

// The extension a file name is filed under: "TXT" for "a.txt", empty for "README" or "a.".
std::string FileExtensionKey(const std::string& fileName);
// The desktop's type for files with the extension `key` (as FileExtensionKey gives it); not
// valid when the MIME database knows none.
QMimeType MimeTypeForExtension(const std::string& key);
// Makes sure that QIcon::fromTheme finds pictures of file types on any desktop: the icon
// folders of the XDG data folders are searched, and where the desktop names no theme (or only
// hicolor, which has almost none), Adwaita stands in when installed. Done once; IconOfMimeType
// calls it.
void UseFileTypeIconTheme();
// The icon theme's picture of `type`, or of its generic type; null when the theme has neither.
QIcon IconOfMimeType(const QMimeType& type);
