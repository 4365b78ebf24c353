#pragma once

#include <string>
#include <vector>

class QMimeData;

// What a drag from outside carries that the views take: local files to send, or else an
// ftp:// address to connect to.
struct DropContents {
    std::vector<std::string> files; // local paths, as given (letter case kept)
    std::string url;                // the first ftp:// URL; empty when there is none
};

// Reads `data` from: text/uri-list (file:// URLs are files, an ftp:// URL is an address),
// text/x-moz-url, and desktop link files (a dropped ".desktop" file of Type=Link whose URL is
// an ftp:// address counts as that address, not as a file). Our own drag data of remote files
// gives no files: its file list is what fetching them would make.
DropContents ReadDropContents(const QMimeData& data);

// The URL of a desktop link file's text (Type=Link, URL=ftp://...), or empty.
std::string DesktopLinkUrl(const std::string& text);
