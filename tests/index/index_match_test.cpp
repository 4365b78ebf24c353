#include <gtest/gtest.h>

#include <string>

#include "index/index_match.h"
#include "sitemap/ftp_server.h"

namespace {

struct SplitCase {
    const char* name;
    const char* path;
    const char* shortName;
};

TEST(IndexEntryName, SplitsPathAndShortName) {
    const SplitCase cases[] = {
        {"README.TXT", "", "README"},
        {"README", "", "README"},
        {"TOOLS/PLOT.ZIP", "TOOLS", "PLOT"},
        {"PUB/TOOLS/GZIP.TAR.GZ", "PUB/TOOLS", "GZIP.TAR"},
        {"./TOOLS/PLOT.ZIP", "./TOOLS", "PLOT"},
        {"/PLOT.ZIP", "", "PLOT"},
    };
    for (const SplitCase& c : cases) {
        const IndexEntryName entry(c.name);
        EXPECT_EQ(entry.full, c.name);
        EXPECT_EQ(entry.path, c.path) << c.name;
        EXPECT_EQ(entry.shortName, c.shortName) << c.name;
    }
}

struct WildcardCase {
    const char* pattern;
    const char* file;
    bool match;
};

TEST(IndexWildcard, WalksFromTheLeftWithoutBackingUp) {
    const WildcardCase cases[] = {
        {"PLOT_V1", "PLOTV1", true},   // a wildcard may stand for nothing
        {"PLOT_V1", "PLOT-V1", true},  // or for one character
        {"PLOT_V1", "PLOTXXV1", true}, // or for several
        {"PLOT_V1", "PLOTV2", false},
        {"PLOT__%V1", "PLOTV1", true}, // a run of them is one
        {"PLOT_", "PLOTTER", true},    // a closing wildcard takes the rest
        {"PLOT_", "PLOT", false},      // but needs something left to take
        {"_V1", "V1", true},
        {"A_B", "AB", true},
        {"A_B", "A", false},
        {"A_B", "ABX", false}, // file characters left over
        // No backing up: the wildcard moves on at the first B, so the second cannot be used.
        {"A_BC", "ABBC", false},
        {"A_BC", "AXBC", true},
    };
    for (const WildcardCase& c : cases)
        EXPECT_EQ(IndexWildcardMatch(c.pattern, c.file), c.match) << c.pattern << " / " << c.file;
}

// Files in /pub/, /pub/tools/, /misc/ to score entries against.
class IndexScore : public ::testing::Test {
protected:
    IndexScore() {
        pub = server.AddFolder("pub", 0);
        tools = pub->AddFolder("tools", 0);
        misc = server.AddFolder("misc", 0);
    }

    int Score(const char* entry, const char* path, int best = 0) {
        CFTP_FileBase* file = server.FindFileByPath(path);
        if (file == nullptr) {
            const std::string p = path;
            CFTP_FolderBase* folder = server.FindFolderByPath(p.substr(0, p.rfind('/') + 1));
            file = folder->AddFile(p.substr(p.rfind('/') + 1));
        }
        return ScoreIndexMatch(IndexEntryName(entry), *file, best);
    }

    CFTP_Server server;
    CFTP_FolderBase* pub;
    CFTP_FolderBase* tools;
    CFTP_FolderBase* misc;
};

struct ScoreCase {
    const char* entry;
    const char* file;
    int best;
    int score;
};

TEST_F(IndexScore, ScoresByTheRules) {
    const ScoreCase cases[] = {
        {"README.TXT", "/pub/readme.txt", 0, 100},
        {"README.TXT", "/pub/readme.doc", 0, 90},
        {"README.TXT", "/pub/Readme", 0, 90},
        {"README.TXT", "/pub/readme.txt", 100, 0}, // the first of equals keeps it
        {"README.TXT", "/pub/readme.doc", 90, 0},
        {"PLOT_V1.ZIP", "/pub/plotv1.exe", 0, 80},
        {"PLOT_V1.ZIP", "/pub/plot-v1.zip", 0, 80},
        {"PLOT_V1.ZIP", "/pub/plot-v2.zip", 0, 0},
        // The entry spells the file's folders in front of its name.
        {"TOOLSPLOT.ZIP", "/pub/tools/plot.zip", 0, 70},
        {"PUBTOOLSPLOT.ZIP", "/pub/tools/plot.zip", 0, 70},
        {"XTOOLSPLOT.ZIP", "/pub/tools/plot.zip", 0, 1},
        {"XPLOT.ZIP", "/pub/tools/plot.zip", 0, 0},
        // A short name that begins or ends the file's costs a point per missing character.
        {"PLOT.ZIP", "/pub/plotter.zip", 0, 57},
        {"TER.ZIP", "/pub/plotter.zip", 0, 56},
        {"LOT.ZIP", "/pub/plotter.zip", 0, 0},
        {"P.ZIP", "/pub/p234567890123456789012345678901234567890123456789012345678901234.zip", 0,
         0},
        {"PLOT.ZIP", "/pub/plotter.zip", 57, 0},
        // A name with a path is never the same name; its path must agree with the file's
        // folders, innermost first.
        {"TOOLS/PLOT.ZIP", "/pub/tools/plot.zip", 0, 90},
        {"PUB/TOOLS/PLOT.ZIP", "/pub/tools/plot.zip", 0, 90},
        {"./TOOLS/PLOT.ZIP", "/pub/tools/plot.zip", 0, 90},
        {"../TOOLS/PLOT_.ZIP", "/pub/tools/plot-1.zip", 0, 80},
        {"TOOLS/PLOT.ZIP", "/misc/plot.zip", 0, 0},
        {"TOOLS/PLOT.DOC", "/pub/tools/plot.zip", 0, 90},
        {"TOOLS/PLOT.DOC", "/misc/plot.zip", 0, 0},
        {"SRC/TOOLS/PLOT.ZIP", "/pub/tools/plot.zip", 0, 0},
        // Components beyond the top folder meet the root, named "/", and fail there; so does
        // a leading "/", which stays part of the first component.
        {"A/PUB/TOOLS/PLOT.ZIP", "/pub/tools/plot.zip", 0, 0},
        {"/PUB/TOOLS/PLOT.ZIP", "/pub/tools/plot.zip", 0, 0},
        {"MISC/PLOT.ZIP", "/misc/plot.zip", 0, 90},
    };
    for (const ScoreCase& c : cases)
        EXPECT_EQ(Score(c.entry, c.file, c.best), c.score)
            << c.entry << " for " << c.file << " after " << c.best;
}

} // namespace
