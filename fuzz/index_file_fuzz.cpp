// Runs a master index import of arbitrary bytes over a small fixed site map, folder links
// back up and across included, to the end. The import fails only for input it cannot read,
// and it adds or deletes nothing. The first line, taken as an entry's name, finds among its
// narrowed candidates every file the scoring would raise.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "index/index_candidates.h"
#include "index/index_format.h"
#include "index/index_match.h"
#include "index/index_worker.h"
#include "sitemap/ftp_server.h"

namespace {

const char* const kFiles[] = {"readme.txt", "README.DOC", "plot-v1.zip", "plotv1.exe",
                              "a",          ".profile",   "x.y.z",       "00-index.txt"};

void Fill(CFTP_FolderBase& folder) {
    for (const char* name : kFiles)
        folder.AddFile(name);
}

void CheckNarrowing(CFTP_FolderBase& start, const std::string& name) {
    CIndexCandidates candidates;
    candidates.Build(&start, true);
    const IndexEntryName entry(UpperAscii(name));
    std::vector<std::size_t> narrowed;
    candidates.Narrow(entry, narrowed);
    std::size_t next = 0;
    for (std::size_t i = 0; i < candidates.Size(); ++i) {
        if (next < narrowed.size() && narrowed[next] == i) {
            ++next;
            continue;
        }
        for (const int best : {0, 30, 40, 60, 70, 80, 90})
            Check(ScoreIndexMatch(entry, *candidates.File(i), best) == 0);
    }
    Check(next == narrowed.size()); // ascending, each once
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CFTP_Server server;
    CFTP_FolderBase* pub = server.AddFolder("pub", 0);
    CFTP_FolderBase* tools = pub->AddFolder("tools", 0);
    CFTP_FolderBase* misc = server.AddFolder("misc", 0);
    Fill(*pub);
    Fill(*tools);
    Fill(*misc);
    tools->AddFolderLink("up", "..");
    pub->AddFolderLink("across", "/misc/");
    misc->AddFolderLink("self", "/misc/");

    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    CIndexWorker worker(in, pub, true);
    const bool ok = RunWorkerToEnd(worker);
    Check(worker.CurrentPhase() == CSteppingWorker::Phase::Ended);
    // An import fails only for a zero byte or for no text at all.
    bool text = false;
    bool zero = false;
    for (std::size_t i = 0; i < size; ++i) {
        zero = zero || data[i] == 0;
        text = text || (data[i] > ' ' && data[i] != 127);
    }
    Check(ok == (text && !zero));
    Check(ok || !worker.ChangedSiteMap());
    for (CFTP_FolderBase* folder : {pub, tools, misc})
        Check(folder->GetFileCount() == std::size(kFiles));

    const std::string input(reinterpret_cast<const char*>(data), size);
    CheckNarrowing(*pub, input.substr(0, input.find('\n')));
    return 0;
}
