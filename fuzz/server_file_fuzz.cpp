// Feeds arbitrary bytes to the server-file reader. Whatever it accepts must then survive what
// the program does with a loaded site map: the canonical dump, sorted walks of every folder,
// and following every link, loops included.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <span>
#include <streambuf>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "sitemap/ftp_directory.h"
#include "sitemap/ftp_directory_link.h"
#include "sitemap/ftp_file_link.h"
#include "sitemap/ftp_server.h"
#include "sitemap/name_compare.h"
#include "sitemap/server_file.h"
#include "sitemap/site_map_dump.h"

namespace {

void ExerciseFolderLink(CFTP_DirectoryLink& link) {
    std::string path;
    link.GetPath(path);
    if (CFTP_FolderBase* target = link.ResolveTarget())
        Check(target != &link);
    link.GetFolderCount();
    link.GetFileCount();
    std::string name;
    link.GetNextFolder(name, true);
    link.GetDaysSinceRefresh(0);
}

void ExerciseFileLink(CFTP_FileLink& link) {
    if (CFTP_FileBase* target = link.ResolveTarget())
        Check(target != &link);
    link.GetSize();
    link.GetLocalTime();
    link.GetLocalPath();
}

// Visits every folder without recursion: a file may nest folders thousands deep.
void Walk(CFTP_Server& server) {
    std::vector<CFTP_Directory*> pending{&server};
    while (!pending.empty()) {
        CFTP_Directory* folder = pending.back();
        pending.pop_back();

        // Sorted walks must end, each name after the one before.
        std::string name, previous;
        std::size_t seen = 0;
        while (CFTP_FolderBase* child = folder->GetNextFolder(name, true)) {
            Check(++seen <= folder->GetFolderCount());
            Check(seen == 1 || NameOrder(previous, name) < 0);
            Check(child->GetParent() == folder);
            previous = name;
            if (child->GetType() == NODE_FOLDER)
                pending.push_back(static_cast<CFTP_Directory*>(child));
            else
                ExerciseFolderLink(*static_cast<CFTP_DirectoryLink*>(child));
        }
        Check(name.empty());
        seen = 0;
        while (CFTP_FileBase* child = folder->GetNextFile(name, true)) {
            Check(++seen <= folder->GetFileCount());
            Check(seen == 1 || NameOrder(previous, name) < 0);
            Check(child->GetParent() == folder);
            previous = name;
            if (child->GetType() == NODE_FILE_LINK)
                ExerciseFileLink(*static_cast<CFTP_FileLink*>(child));
        }
        Check(name.empty());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ServerFileResult result;
    std::unique_ptr<CFTP_Server> server = ParseServerFile(std::span(data, size), result);
    Check((server != nullptr) == result.ok());
    if (!server)
        return 0;

    CDiscardBuffer discard;
    std::ostream out(&discard);
    DumpSiteMap(*server, out);
    Walk(*server);
    return 0;
}
