// The candidates an entry is scored against are narrowed by name: no file the full scoring
// would raise may be left out. Checked on generated site maps and entries over a tiny
// alphabet, so that names begin, end and equal one another often.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "index/index_candidates.h"
#include "index/index_format.h"
#include "index/index_match.h"
#include "index/index_worker.h"
#include "sitemap/ftp_file_base.h"
#include "sitemap/ftp_folder_base.h"
#include "sitemap/ftp_server.h"

namespace {

using namespace std::string_literals;

class CNameMaker {
public:
    explicit CNameMaker(unsigned seed) : m_random(seed) {}

    // Up to `maxLength` characters of `alphabet`.
    std::string Text(std::string_view alphabet, std::size_t minLength, std::size_t maxLength) {
        std::string text(Below(maxLength - minLength + 1) + minLength, ' ');
        for (char& c : text)
            c = alphabet[Below(alphabet.size())];
        return text;
    }
    std::size_t Below(std::size_t n) { return m_random() % n; }
    template <class T> const T& Pick(const std::vector<T>& from) {
        return from[Below(from.size())];
    }

private:
    std::mt19937 m_random;
};

// No server lists a file whose name holds a "/", yet the scoring takes one as it is.
constexpr std::string_view kFileAlphabet = "ABab01.-_/";
constexpr std::string_view kFolderAlphabet = "ABab01.-_";
constexpr std::string_view kEntryAlphabet = "AB01.-_/";

// A few folders, nested up to three deep, with files named over the tiny alphabet (the empty
// name too). Returns the folder names, which entries then mention.
std::vector<std::string> GenerateSiteMap(CFTP_Server& server, CNameMaker& make) {
    std::vector<CFTP_FolderBase*> folders{&server};
    std::vector<std::string> folderNames;
    for (int i = 0; i < 4; ++i) {
        const std::string name = make.Text(kFolderAlphabet, 1, 4);
        if (CFTP_FolderBase* folder = make.Pick(folders)->AddFolder(name, 0)) {
            folders.push_back(folder);
            folderNames.push_back(UpperAscii(name));
        }
    }
    for (CFTP_FolderBase* folder : folders)
        for (int i = 0; i < 12; ++i)
            folder->AddFile(make.Text(kFileAlphabet, 0, 8));
    return folderNames;
}

// Names an entry may have: random text, or made of the site map's folder and file names,
// whole or in part, so that the rules about folders and name ends are met often.
std::string GenerateEntryName(CNameMaker& make, const std::vector<std::string>& folderNames,
                              const std::vector<std::string>& fileNames) {
    const std::string file = make.Pick(fileNames);
    const std::string folder = folderNames.empty() ? "" : make.Pick(folderNames);
    switch (make.Below(7)) {
    case 0:
        return make.Text(kEntryAlphabet, 0, 8);
    case 1:
        return file;
    case 2:
        return folder + file;
    case 3:
        return folder + "/" + file;
    case 4:
        return file.substr(0, make.Below(file.size() + 1)) + make.Text(kEntryAlphabet, 0, 2);
    case 5:
        return make.Text(kEntryAlphabet, 0, 2) + file.substr(make.Below(file.size() + 1));
    default:
        return make.Text("%?*_-$@~#AB0", 0, 3) + file.substr(make.Below(file.size() + 1)) +
               make.Text("%?*_-$@~#AB0", 0, 3);
    }
}

std::vector<std::string> UpperNames(const CIndexCandidates& candidates) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < candidates.Size(); ++i)
        names.push_back(UpperAscii(candidates.File(i)->Name()));
    return names;
}

// Fails on a candidate the lookups left out that the entry gives a score after any of
// the best scores so far.
void ExpectNarrowedHoldsScoredFiles(CIndexCandidates& candidates, const IndexEntryName& entry,
                                    const std::string& context) {
    static const int kBests[] = {0, 1, 29, 30, 39, 40, 59, 60, 69, 70, 79, 80, 89, 90, 99};
    std::vector<std::size_t> narrowed;
    candidates.Narrow(entry, narrowed);
    ASSERT_TRUE(std::is_sorted(narrowed.begin(), narrowed.end())) << context;
    ASSERT_EQ(std::adjacent_find(narrowed.begin(), narrowed.end()), narrowed.end()) << context;
    for (std::size_t i = 0; i < candidates.Size(); ++i) {
        if (std::binary_search(narrowed.begin(), narrowed.end(), i))
            continue;
        for (const int best : kBests)
            ASSERT_EQ(ScoreIndexMatch(entry, *candidates.File(i), best), 0)
                << context << ": entry \"" << entry.full << "\" left out \""
                << candidates.File(i)->Name() << "\" after " << best;
    }
}

TEST(IndexNameLookup, NarrowedCandidatesHoldEveryFileTheEntryScores) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        CNameMaker make(seed);
        CFTP_Server server;
        const std::vector<std::string> folderNames = GenerateSiteMap(server, make);
        CIndexCandidates candidates;
        candidates.Build(&server, true);
        const std::vector<std::string> fileNames = UpperNames(candidates);
        for (int e = 0; e < 250; ++e) {
            const IndexEntryName entry(GenerateEntryName(make, folderNames, fileNames));
            ExpectNarrowedHoldsScoredFiles(candidates, entry, "seed " + std::to_string(seed));
            if (HasFatalFailure())
                return;
        }
    }
}

// Names alike in their first 12 to 20 bytes, at the end or the start: the lookups compare the
// first 16 bytes packed into numbers and read the names only past them.
TEST(IndexNameLookup, NamesAlikeAroundSixteenBytes) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        CNameMaker make(seed);
        CFTP_Server server;
        CFTP_FolderBase* folder = server.AddFolder("PUB", 0);
        const std::string shared = make.Text("AB", 12, 20);
        for (int i = 0; i < 40; ++i) {
            const std::string tail = make.Text(kFileAlphabet, 0, 5);
            folder->AddFile(make.Below(2) ? shared.substr(0, make.Below(shared.size() + 1)) + tail
                                          : tail + shared.substr(make.Below(shared.size() + 1)));
        }
        CIndexCandidates candidates;
        candidates.Build(&server, true);
        const std::vector<std::string> fileNames = UpperNames(candidates);
        for (int e = 0; e < 200; ++e) {
            const IndexEntryName entry(GenerateEntryName(make, {"PUB"}, fileNames));
            ExpectNarrowedHoldsScoredFiles(candidates, entry, "seed " + std::to_string(seed));
            if (HasFatalFailure())
                return;
        }
    }
}

// Names longer than the generated ones, at the limits of the rules.
TEST(IndexNameLookup, LongNamesAtTheLimits) {
    const std::string a59(59, 'A');
    CFTP_Server server;
    CFTP_FolderBase* folder = server.AddFolder(a59, 0);
    for (const std::string& name : {a59 + ".zip", a59 + "A.zip", a59 + "/b.zip", a59 + "B"})
        folder->AddFile(name);
    CIndexCandidates candidates;
    candidates.Build(&server, true);
    // An empty short name ends every name shorter than 60; the same name, whose path names
    // the file's folder, is too long for the short name to end it.
    for (const std::string& entry : {".ZIP"s, a59 + "/B.ZIP", "B"s, a59 + "AB"})
        ExpectNarrowedHoldsScoredFiles(candidates, IndexEntryName(entry), entry);
}

// What the import should give, scoring every candidate for every entry: each file ends with
// the description of the first entry that scored it highest. The index has no continuations.
std::map<const CFTP_FileBase*, std::string> DescribeByScoringAll(const std::string& index,
                                                                 CFTP_FolderBase& start) {
    CIndexCandidates candidates;
    candidates.Build(&start, true);
    std::map<const CFTP_FileBase*, std::string> descriptions;
    std::vector<int> best(candidates.Size(), 0);
    for (std::size_t i = 0; i < candidates.Size(); ++i)
        descriptions[candidates.File(i)] = candidates.File(i)->GetDescription();

    CIndexColumnCounter columns;
    std::vector<std::string> lines;
    std::istringstream in(index);
    for (std::string line; std::getline(in, line);) {
        TrimTrailingBlanks(line);
        columns.AddLine(line);
        lines.push_back(line);
    }
    const IndexFormat format = columns.Result();
    for (std::string& line : lines) {
        const IndexLine parsed = ParseIndexLine(std::move(line), format);
        if (!parsed.IsEntry())
            continue;
        const IndexEntryName entry(parsed.name);
        for (std::size_t i = 0; i < candidates.Size(); ++i) {
            if (const int score = ScoreIndexMatch(entry, *candidates.File(i), best[i])) {
                best[i] = score;
                descriptions[candidates.File(i)] = parsed.description;
            }
        }
    }
    return descriptions;
}

TEST(IndexNameLookup, ImportGivesTheDescriptionsOfScoringEveryFile) {
    for (unsigned seed = 1; seed <= 30; ++seed) {
        CNameMaker make(1000 + seed);
        CFTP_Server server;
        const std::vector<std::string> folderNames = GenerateSiteMap(server, make);
        CIndexCandidates all;
        all.Build(&server, true);
        const std::vector<std::string> fileNames = UpperNames(all);
        for (std::size_t i = 0; i < all.Size(); i += 3)
            all.File(i)->SetDescription("old");
        all.Clear();

        // The name in column 0, in upper or lower case, the description from column 10.
        std::string index;
        char description[16];
        for (int e = 0; e < 200; ++e) {
            std::string name = GenerateEntryName(make, folderNames, fileNames);
            name = name.substr(0, 9);
            if (name.empty())
                name = "A";
            if (e % 4 == 0)
                for (char& c : name)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            std::snprintf(description, sizeof description, "d%04d", e);
            name.resize(10, ' ');
            index += name + description + "\n";
        }
        const auto expected = DescribeByScoringAll(index, server);

        std::istringstream in(index);
        CIndexWorker worker(in, &server, true);
        ASSERT_TRUE(RunWorkerToEnd(worker));
        std::size_t described = 0;
        for (const auto& [file, description] : expected) {
            EXPECT_EQ(file->GetDescription(), description)
                << "seed " << seed << ": " << UpperAscii(file->Name());
            described += description.starts_with('d') ? 1 : 0;
        }
        // The generated index describes files, else the comparison shows nothing.
        EXPECT_GT(described, expected.size() / 4) << "seed " << seed;
    }
}

} // namespace
