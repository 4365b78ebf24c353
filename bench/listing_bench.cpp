// Cost of parsing a directory listing: a 1,000,000-line LIST reply in the style of vsftpd,
// read from a file in 64 KiB chunks through the line buffer and parsed line by line as
// `navlo-tool parse-listing` does, without printing. Beside it, as a yardstick for "as fast
// as a text tool", `awk '{print $NF}'` over the same file.
//
//   build/dev/bench/listing_bench [--benchmark_filter=REGEX]
//
// BM_ParserVersusAwk reports both rates and their ratio (above 1: the parser is faster).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>

#include "common/line_buffer.h"
#include "common/listing_line.h"

namespace {

constexpr std::int64_t kLines = 1'000'000;

// The listing file, written once and removed at exit.
class CListingFile {
public:
    CListingFile() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ostrello-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            return;
        m_dir = pattern;
        const std::string path = (m_dir / "listing.txt").string();
        if (Write(path))
            m_path = path;
    }
    ~CListingFile() {
        std::error_code ignored;
        if (!m_dir.empty())
            std::filesystem::remove_all(m_dir, ignored);
    }
    CListingFile(const CListingFile&) = delete;
    CListingFile& operator=(const CListingFile&) = delete;

    // Empty when the file could not be written.
    const std::string& Path() const { return m_path; }

private:
    // Mostly files, some folders and links; recent entries show a time, older ones a year;
    // a few names hold blanks. vsftpd's columns, CR LF line ends.
    static bool Write(const std::string& path) {
        const std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(path.c_str(), "wb"),
                                                        &std::fclose);
        if (!out)
            return false;
        static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        std::mt19937 random(20260215);
        char when[16];
        char name[64];
        for (std::int64_t i = 0; i < kLines; ++i) {
            const unsigned kind = random() % 100;
            const char* month = kMonths[random() % 12];
            const unsigned day = 1 + random() % 28;
            if (random() % 10 < 6)
                std::snprintf(when, sizeof when, "%s %02u %02u:%02u", month, day,
                              static_cast<unsigned>(random() % 24),
                              static_cast<unsigned>(random() % 60));
            else
                std::snprintf(when, sizeof when, "%s %02u  %u", month, day,
                              static_cast<unsigned>(1995 + random() % 31));
            const char* permissions = "-rw-r--r--";
            unsigned links = 1;
            unsigned long long size = random() % 50'000'000;
            if (kind < 12) {
                permissions = "drwxr-xr-x";
                links = 2 + random() % 20;
                size = 4096;
                std::snprintf(name, sizeof name, "dir-%06lld", static_cast<long long>(i));
            } else if (kind < 20) {
                permissions = "lrwxrwxrwx";
                size = 24;
                std::snprintf(name, sizeof name, "link-%06lld -> ../pub/file-%06lld.tar.gz",
                              static_cast<long long>(i), static_cast<long long>(i / 2));
            } else if (kind < 25) {
                std::snprintf(name, sizeof name, "Annual report %06lld final.pdf",
                              static_cast<long long>(i));
            } else {
                std::snprintf(name, sizeof name, "file-%06lld.tar.gz", static_cast<long long>(i));
            }
            std::fprintf(out.get(), "%s %4u %-8s %-8s %8llu %s %s\r\n", permissions, links, "ftp",
                         "ftp", size, when, name);
        }
        return std::ferror(out.get()) == 0;
    }

    std::filesystem::path m_dir;
    std::string m_path;
};

const CListingFile& ListingFile() {
    static const CListingFile file;
    return file;
}

// Reads and parses the whole file as the tool does, touching every field it would print.
// Returns the number of lines seen, or -1 when the file cannot be read.
std::int64_t ParseFile(const std::string& path) {
    const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        return -1;
    CLineBuffer buffer;
    CListingLine parser;
    std::vector<char> chunk(64 * 1024);
    std::string line;
    std::int64_t lines = 0;
    std::int64_t sum = 0;
    auto take = [&] {
        ++lines;
        if (parser.Classify(line) == ListingVerdict::Entry)
            sum += parser.Type() + parser.LinksOrSize() + parser.Size() + parser.Date() +
                   static_cast<std::int64_t>(parser.Name().size() + parser.LinkTarget().size());
    };
    while (const std::size_t count = std::fread(chunk.data(), 1, chunk.size(), file.get())) {
        buffer.Feed(chunk.data(), count);
        while (buffer.NextLine(line))
            take();
    }
    if (buffer.Flush(line))
        take();
    benchmark::DoNotOptimize(sum);
    return lines;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Manual time is the parser's; awk runs after it in every iteration, on a warm page cache
// for both.
void BM_ParserVersusAwk(benchmark::State& state) {
    const std::string& path = ListingFile().Path();
    if (path.empty()) {
        state.SkipWithError("could not write the listing file");
        return;
    }
    const std::string awk = "awk '{print $NF}' '" + path + "' > /dev/null";
    double parserSeconds = 0;
    double awkSeconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        const std::int64_t lines = ParseFile(path);
        const double parsed = SecondsSince(start);
        if (lines != kLines) {
            state.SkipWithError("the parser did not see every line");
            return;
        }
        state.SetIterationTime(parsed);
        parserSeconds += parsed;

        start = std::chrono::steady_clock::now();
        if (std::system(awk.c_str()) != 0) {
            state.SkipWithError("awk failed");
            return;
        }
        awkSeconds += SecondsSince(start);
    }
    const double runs = static_cast<double>(state.iterations());
    const double parserRate = kLines * runs / parserSeconds;
    const double awkRate = kLines * runs / awkSeconds;
    state.SetItemsProcessed(state.iterations() * kLines);
    state.counters["parser_lines_per_second"] = parserRate;
    state.counters["awk_lines_per_second"] = awkRate;
    state.counters["parser_to_awk"] = parserRate / awkRate;
}
BENCHMARK(BM_ParserVersusAwk)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
