// A list import that deletes 300,000 files while the document still holds a Find result naming
// every one of them: each deletion takes the file off the found list. Beside it, as the
// yardstick for the same bookkeeping in a text tool, awk reads the found names into an array
// and deletes each deleted name from it:
//
//   awk 'NR == FNR { found[$0]; next } { delete found[$0] } END { print length(found) }'
//
//   build/ci/bench/find_import_bench [--benchmark_filter=REGEX]
//
// and the same keyed by the last field ($NF), an awk that splits fields. The three take turns,
// each iteration starting with the next. Counters: deleted (files the import removed),
// left_found (found files still to show, 1), ours_to_awk (awk's time over ours: above 1, ours is
// faster), ours_over_awk_split (our time over the field-splitting awk's).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "sitemap/ftp_folder_base.h"
#include "sitemap/ftp_server.h"
#include "sitemap/server_file.h"
#include "tests/support/document_session.h"

namespace {

constexpr int kFiles = 300'000;

std::string FileName(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "file%06d.zip", number);
    return name;
}

std::string FileLine(const std::string& name) {
    return "-rw-r--r--   1 owner group     1234 Mar 10  1996 " + name + "\n";
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Writes the list files and the names awk reads; false when one cannot be written.
bool WriteInputs(const CDocumentSession& session) {
    std::ofstream full(session.Scratch("full.lst"), std::ios::binary);
    std::ofstream names(session.Scratch("names.txt"), std::ios::binary);
    full << "drwxr-xr-x   2 owner group      512 Jan  5  1997 pub\n./pub:\ntotal 1\n";
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = FileName(i);
        full << FileLine(name);
        names << name << '\n';
    }
    // The second listing keeps only the first file.
    std::ofstream kept(session.Scratch("kept.lst"), std::ios::binary);
    kept << "drwxr-xr-x   2 owner group      512 Jan  5  1997 pub\n./pub:\n"
         << FileLine(FileName(0));
    return full.good() && names.good() && kept.good();
}

// The same bookkeeping in awk, keyed by the whole line or (`splitting`) by its last field, as a
// text tool reading the name column of a listing does.
double AwkSeconds(const CDocumentSession& session, bool splitting) {
    const std::string names = session.Scratch("names.txt");
    const std::string key = splitting ? "$NF" : "$0";
    const std::string command = "awk 'NR == FNR { found[" + key + "]; next } { delete found[" +
                                key + "] } END { print length(found) }' '" + names + "' '" + names +
                                "' > /dev/null";
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0)
        return -1;
    return SecondsSince(start);
}

bool Import(CDocumentSession& session, const char* list) {
    std::ifstream in(session.Scratch(list), std::ios::binary);
    std::string failingLine;
    return session.doc->ImportListFile(in, session.doc->GetServer(), failingLine);
}

void BM_ImportDeletesFoundFiles(benchmark::State& state) {
    CDocumentSession session;
    CFTP_Server empty;
    empty.Settings().address = "ftp.example.org";
    const std::string svr = session.Scratch("site.svr");
    if (!WriteInputs(session) || !WriteServerFile(empty, svr, nullptr).ok() ||
        !session.doc->OnOpenDocument(svr)) {
        state.SkipWithError("could not set up the document");
        return;
    }
    double oursSeconds = 0;
    double awkSeconds = 0;
    double awkSplitSeconds = 0;
    std::size_t turn = 0;
    std::size_t deleted = 0;
    std::size_t leftFound = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CFTP_FolderBase* root = session.doc->GetServer();
        if (!Import(session, "full.lst")) {
            state.SkipWithError("the first import failed");
            return;
        }
        session.doc->FindFiles(root, "*", "", true);
        const std::size_t found = session.doc->FoundFiles().size();
        state.ResumeTiming();

        // Ours and the two awks take turns: each iteration starts with the next of the three.
        double times[3] = {0, 0, 0};
        bool ok = true;
        for (std::size_t i = 0; i < 3; ++i) {
            const std::size_t which = (turn + i) % 3;
            if (which == 0) {
                const auto start = std::chrono::steady_clock::now();
                ok = Import(session, "kept.lst");
                times[0] = SecondsSince(start);
            } else {
                times[which] = AwkSeconds(session, which == 2);
            }
        }
        ++turn;
        state.SetIterationTime(times[0]);
        if (!ok || times[1] < 0 || times[2] < 0) {
            state.SkipWithError("the second import or awk failed");
            return;
        }
        oursSeconds += times[0];
        awkSeconds += times[1];
        awkSplitSeconds += times[2];
        leftFound = session.doc->FoundFiles().size();
        deleted = found - leftFound;
    }
    state.counters["deleted"] = static_cast<double>(deleted);
    state.counters["left_found"] = static_cast<double>(leftFound);
    state.counters["ours_to_awk"] = awkSeconds / oursSeconds;
    // Our time over that of the awk that splits fields (the goal is 2 or less).
    state.counters["ours_over_awk_split"] = oursSeconds / awkSplitSeconds;
}
BENCHMARK(BM_ImportDeletesFoundFiles)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime();

} // namespace

BENCHMARK_MAIN();
