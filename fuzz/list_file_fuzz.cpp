// Feeds arbitrary bytes as a list file to the list file import, run to its end into /pub/ of a
// small site map with a subfolder, a file and a folder link. Headers may name any folder, the
// root included, so sections may delete the import folder while the import runs; deletions
// reach the worker as the document passes them on. The site map must then survive a dump.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

#include "fuzz/fuzz_support.h"
#include "index/forward_deletions.h"
#include "index/list_file_worker.h"
#include "sitemap/ftp_server.h"
#include "sitemap/site_map_dump.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CFTP_Server server;
    CFTP_FolderBase* pub = server.AddFolder("pub", 0);
    pub->AddFolder("sub", 0)->AddFile("inner.txt");
    pub->AddFile("readme.txt");
    pub->AddFolderLink("link", "/pub/sub/");

    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    {
        CListFileWorker worker(in, pub);
        CForwardDeletions forward(worker);
        const bool ok = RunWorkerToEnd(worker);
        Check(!ok || worker.FailingLine().empty());
        Check(worker.FailingLine().find_first_of("\r\n") == std::string::npos);
    }

    CDiscardBuffer discard;
    std::ostream out(&discard);
    DumpSiteMap(server, out);
    return 0;
}
