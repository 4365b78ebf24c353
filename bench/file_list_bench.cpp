// Cost of the file list with 100,000 files in one folder: showing the folder (the model's reset,
// and the whole view drawn), sorting by each column, and the rows a refresh adds in batches.
//
//   QT_QPA_PLATFORM=offscreen build/dev/bench/file_list_bench [--benchmark_filter=REGEX]
//
// BM_RefreshOutOfOrderAgainstInOrder gives the ratio of a refresh whose names come in no order
// to one in name order, the two taking turns.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListView>
#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string>

#include "common/command_ids.h"
#include "document/navlo_doc.h"
#include "shell/views/file_list_model.h"
#include "shell/views/navlov2.h"
#include "sitemap/ftp_server.h"
#include "tests/support/scripted_host.h"

namespace {

constexpr int kFiles = 100000;
constexpr CTime kListingDate = 1'700'000'000;

// A document whose current folder /pub holds kFiles files of mixed types, sizes and dates.
struct CLargeFolder {
    CScriptedHost host;
    CnavloDoc doc{CnavloDoc::Services{&host, nullptr, nullptr, nullptr, nullptr, nullptr}};
    CFTP_FolderBase* pub = nullptr;

    CLargeFolder() {
        doc.OnNewDocument();
        doc.ParseFtpUrl("ftp://mirror.example.org/");
        doc.CreateSiteMap(false);
        pub = doc.GetServer()->AddFolder("pub", 0);
        pub->SetDate(CurrentTime());
        static const char* const kExtensions[] = {".tar.gz", ".zip", ".txt", ".iso", ".deb",
                                                  ".html",   ".c",   ".PNG", ".md5", ""};
        std::mt19937 random(42);
        for (int i = 0; i < kFiles; ++i) {
            CFTP_FileBase* file = pub->AddFile("package-" + std::to_string(random() % 1000000) +
                                               "-" + std::to_string(i) + kExtensions[i % 10]);
            file->SetSize(random() % 50000000);
            file->SetDate(kListingDate - static_cast<CTime>(random() % 10000000));
        }
        doc.SelectFolder(0, pub, 0, false);
    }
};

CLargeFolder& Folder() {
    static CLargeFolder folder;
    return folder;
}

void BM_ModelShowsFolder(benchmark::State& state) {
    CLargeFolder& folder = Folder();
    CMimeFileTypeRegistry types;
    CFileListModel model(folder.doc, types);
    for (auto _ : state) {
        model.ShowCurrentFolder();
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["rows"] = model.rowCount();
}
BENCHMARK(BM_ModelShowsFolder)->Unit(benchmark::kMillisecond);

// The folder shown in the view and the view drawn, in each display mode.
void BM_ViewShowsFolder(benchmark::State& state) {
    CLargeFolder& folder = Folder();
    Cnavlov2 view(folder.doc, {});
    view.resize(800, 600);
    view.show();
    const unsigned modes[] = {Cmd::kDetails, Cmd::kLargeIcons, Cmd::kSmallIcons, Cmd::kList};
    view.HandleCommand(modes[state.range(0)]);
    for (auto _ : state) {
        view.OnUpdate(HINT_CURRENT_FOLDER, folder.pub);
        benchmark::DoNotOptimize(view.grab());
    }
}
BENCHMARK(BM_ViewShowsFolder)
    ->ArgName("mode")
    ->Arg(0) // details
    ->Arg(1) // large icons
    ->Arg(2) // small icons
    ->Arg(3) // list
    ->Unit(benchmark::kMillisecond);

// One click on a heading: each iteration sorts the other way.
void BM_Sort(benchmark::State& state) {
    CLargeFolder& folder = Folder();
    CMimeFileTypeRegistry types;
    CFileListModel model(folder.doc, types);
    model.ShowCurrentFolder();
    const int column = static_cast<int>(state.range(0));
    model.SortBy(column); // types are looked up once, outside the timing
    for (auto _ : state)
        model.SortBy(column);
}
BENCHMARK(BM_Sort)
    ->ArgName("column")
    ->DenseRange(CFileListModel::kName, CFileListModel::kDate)
    ->Unit(benchmark::kMillisecond);

// A click on "Name" after another column: a full sort, not the turn of a second click.
void BM_SortByNameFromDate(benchmark::State& state) {
    CLargeFolder& folder = Folder();
    CMimeFileTypeRegistry types;
    CFileListModel model(folder.doc, types);
    model.ShowCurrentFolder();
    for (auto _ : state) {
        state.PauseTiming();
        model.SortBy(CFileListModel::kDate);
        state.ResumeTiming();
        model.SortBy(CFileListModel::kName);
    }
}
BENCHMARK(BM_SortByNameFromDate)->Unit(benchmark::kMillisecond);

// The folder's file names as a refresh would bring them: in name order, or shuffled.
std::vector<std::string> NamesOf(CLargeFolder& folder, bool inNameOrder) {
    std::vector<std::string> names;
    std::string name;
    folder.pub->ResetFileIteration();
    while (folder.pub->GetNextFile(name, true))
        names.push_back(name);
    if (!inNameOrder)
        std::shuffle(names.begin(), names.end(), std::mt19937(5));
    return names;
}

// A refresh of the folder shown: every file arrives with hint 3, the rows are added every
// `batch` files (the view's timer does it every 100 ms). A server's listing in name order adds
// rows at the end; names in no order make every batch merge into the rows.
void BM_RefreshAddsRows(benchmark::State& state) {
    CLargeFolder& folder = Folder();
    CMimeFileTypeRegistry types;
    CFileListModel model(folder.doc, types);
    const int batch = static_cast<int>(state.range(0));
    const bool inNameOrder = state.range(1) != 0;
    const std::vector<std::string> names = NamesOf(folder, inNameOrder);
    for (auto _ : state) {
        folder.pub->BeginRefresh();
        model.ShowCurrentFolder();
        int added = 0;
        for (const std::string& name : names) {
            model.FileAdded(folder.pub->AddFile(name));
            if (++added % batch == 0)
                model.FlushAdded();
        }
        model.FlushAdded();
        folder.pub->EndRefresh();
    }
    state.counters["rows"] = model.rowCount();
}
// The same refresh with names in name order and shuffled, taking turns (which goes first
// alternates), each timed whole (site map and rows): the counters give each one's median and
// the ratio of shuffled to in order (the goal is 1.5 or less).
void BM_RefreshOutOfOrderAgainstInOrder(benchmark::State& state) {
    CLargeFolder& folder = Folder();
    CMimeFileTypeRegistry types;
    CFileListModel model(folder.doc, types);
    constexpr int kBatch = 1000;
    const std::vector<std::string> names[2] = {NamesOf(folder, true), NamesOf(folder, false)};
    auto refresh = [&](const std::vector<std::string>& order) {
        const auto start = std::chrono::steady_clock::now();
        folder.pub->BeginRefresh();
        model.ShowCurrentFolder();
        int added = 0;
        for (const std::string& name : order) {
            model.FileAdded(folder.pub->AddFile(name));
            if (++added % kBatch == 0)
                model.FlushAdded();
        }
        model.FlushAdded();
        folder.pub->EndRefresh();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    };
    std::vector<double> inOrder, shuffled;
    bool inOrderFirst = true;
    for (auto _ : state) {
        double times[2];
        for (int i = 0; i < 2; ++i) {
            const int which = inOrderFirst ? i : 1 - i;
            times[which] = refresh(names[which]);
        }
        inOrderFirst = !inOrderFirst;
        inOrder.push_back(times[0]);
        shuffled.push_back(times[1]);
        state.SetIterationTime((times[0] + times[1]) / 1000);
    }
    const auto median = [](std::vector<double> samples) {
        std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
        return samples[samples.size() / 2];
    };
    state.counters["in_order_median_ms"] = median(inOrder);
    state.counters["shuffled_median_ms"] = median(shuffled);
    state.counters["shuffled_to_in_order"] = median(shuffled) / median(inOrder);
    state.counters["rows"] = model.rowCount();
}
BENCHMARK(BM_RefreshOutOfOrderAgainstInOrder)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

// The site map's share of BM_RefreshAddsRows: the same refresh with no list told of it.
void BM_RefreshSiteMapAlone(benchmark::State& state) {
    CLargeFolder& folder = Folder();
    const bool inNameOrder = state.range(0) != 0;
    const std::vector<std::string> names = NamesOf(folder, inNameOrder);
    for (auto _ : state) {
        folder.pub->BeginRefresh();
        for (const std::string& name : names)
            benchmark::DoNotOptimize(folder.pub->AddFile(name));
        folder.pub->EndRefresh();
    }
}
BENCHMARK(BM_RefreshSiteMapAlone)
    ->ArgName("inNameOrder")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_RefreshAddsRows)
    ->ArgNames({"batch", "inNameOrder"})
    ->Args({1000, 1})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
