#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "index/list_file_worker.h"
#include "sitemap/ftp_server.h"
#include "sitemap/server_file.h"
#include "sitemap/site_map_dump.h"
#include "tests/index/site_map_fixture.h"
#include "tests/support/temp_dir.h"

// List files whose sections are read through folder links that point at their own folder, at
// a folder above it, or along a chain of links: the refresh of such a link is a refresh of a
// folder that holds the link itself. Run under the address sanitizer by the test script.

namespace {

std::string ReadFixture(const std::string& name) {
    std::ifstream in(std::string(INDEX_TEST_DATA) + "/links/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Imported {
    bool ok;
    std::string failingLine;
};

Imported ImportInto(const std::string& text, CFTP_FolderBase* folder) {
    std::istringstream in(text);
    CListFileWorker worker(in, folder);
    CForwardDeletions forward(worker);
    const bool ok = RunWorkerToEnd(worker);
    return {ok, worker.FailingLine()};
}

struct LinkFixture {
    const char* file;
    bool ok;
    std::string failingLine;
    std::string outline; // of the whole server, the import made into /pub/
};

class ListFileLinkFixtures : public ::testing::TestWithParam<LinkFixture> {};

TEST_P(ListFileLinkFixtures, KeepTheLinkTheSectionWasReadThrough) {
    const LinkFixture& c = GetParam();
    CFTP_Server server;
    CFTP_FolderBase* pub = server.AddFolder("pub", 0);
    const Imported result = ImportInto(ReadFixture(c.file), pub);
    EXPECT_EQ(result.ok, c.ok);
    EXPECT_EQ(result.failingLine, c.failingLine);
    EXPECT_EQ(Outline(server), c.outline);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ListFileLinkFixtures,
    ::testing::Values(
        // ./sub/here: lists /pub/sub/ again, without the link: the link stays, a.txt goes.
        LinkFixture{"link_to_own_folder.txt", true, "",
                    "pub/\n  sub/\n    here@/pub/sub/\n    b.txt 4\n"},
        // ./self: lists the root, which no longer names /pub/: /pub/ stays for the link in it.
        LinkFixture{"link_to_parent.txt", true, "", "pub/\n  self@/\nup/\n"},
        LinkFixture{"link_to_root.txt", true, "", "pub/\n  sub@/\n  up 9\nsub/\n"},
        // The link's section lists the link again with another target: the section still
        // ends on the folder it began on, and the next header follows the new target.
        LinkFixture{"link_listed_again.txt", false, "./self/self:", "pub/\n  self@/\n"},
        // The section fails and is cancelled: /pub/ is as its own section left it, with sub,
        // made on the way to the link's target.
        LinkFixture{"failed_section_of_link.txt", false,
                    "lrwxrwxrwx   1 o g 7 Jan  1  1997 b -> ./b",
                    "pub/\n  self@/pub/sub/../\n  sub/\n"}),
    [](const auto& info) {
        std::string name = info.param.file;
        return name.substr(0, name.find('.'));
    });

// A link the site map already knows to name a file stays a file link while the list file's
// link names the same file; one that names another becomes a folder link.
TEST(ListFileLinks, AKnownFileLinkStaysOne) {
    for (const char* target : {"pkg.tar.gz", "pkg-2.tar.gz"}) {
        SCOPED_TRACE(target);
        CFTP_Server server;
        CFTP_FolderBase* pub = server.AddFolder("pub", 0);
        pub->AddFileLink("latest", "/pub/pkg.tar.gz");
        const std::string text = "-rw-r--r--   1 o g 9 Mar 10  1996 pkg.tar.gz\n"
                                 "lrwxrwxrwx   1 o g 7 Jan  1  1997 latest -> " +
                                 std::string(target) + "\n";
        ASSERT_TRUE(ImportInto(text, pub).ok);
        EXPECT_EQ(Outline(*pub), target == std::string("pkg.tar.gz")
                                     ? "latest 9\npkg.tar.gz 9\n"
                                     : "latest@/pub/pkg-2.tar.gz/\npkg.tar.gz 9\n");
    }
}

// Small random list files whose links point anywhere: at their own folder, a folder above,
// a sibling, a file, nowhere. Each header names a folder or link an earlier line listed.
class CListFileGenerator {
public:
    explicit CListFileGenerator(unsigned seed) : m_random(seed) {}

    std::string Next() {
        static const char* const kNames[] = {"a", "b", "self", "up", "x.txt", "sub"};
        static const char* const kTargets[] = {".",    "..",     "../..", "a",    "../a", "/",
                                               "/pub", "/pub/a", "x.txt", "self", "./b",  "sub/.."};
        std::vector<std::string> known{"."};
        std::string text;
        const int sections = Pick(1, 5);
        for (int s = 0; s < sections; ++s) {
            const std::string header = known[Pick(0, static_cast<int>(known.size()) - 1)];
            if (s > 0 || Pick(0, 1) == 1)
                text += header + ":\n";
            for (int e = Pick(1, 5); e > 0; --e) {
                const std::string name = kNames[Pick(0, std::size(kNames) - 1)];
                switch (Pick(0, 2)) {
                case 0:
                    text += "drwxr-xr-x   2 o g 512 Jan  5  1997 " + name + "\n";
                    known.push_back(header + "/" + name);
                    break;
                case 1:
                    text += "-rw-r--r--   1 o g 9 Mar 10  1996 " + name + "\n";
                    break;
                default:
                    text += "lrwxrwxrwx   1 o g 7 Jan  1  1997 " + name + " -> " +
                            kTargets[Pick(0, std::size(kTargets) - 1)] + "\n";
                    known.push_back(header + "/" + name);
                    break;
                }
            }
        }
        return text;
    }

private:
    int Pick(int low, std::size_t high) {
        return std::uniform_int_distribution<int>(low, static_cast<int>(high))(m_random);
    }

    std::mt19937 m_random;
};

std::string Dump(const CFTP_Server& server) {
    std::ostringstream out;
    DumpSiteMap(server, out);
    return out.str();
}

// Whatever such a file does, the import ends, and the site map it leaves is whole: every node
// is reached, and it goes through a server file and back unchanged.
TEST(ListFileLinks, RandomListFilesWithLinks) {
    CTempDir dir;
    const std::string path = dir.File("site.svr");
    CListFileGenerator generator(20261231);
    for (int i = 0; i < 400; ++i) {
        const std::string text = generator.Next();
        SCOPED_TRACE("list file " + std::to_string(i) + ":\n" + text);
        CFTP_Server server;
        server.Settings().address = "ftp.example.org";
        CFTP_FolderBase* pub = server.AddFolder("pub", 0);
        const Imported result = ImportInto(text, pub);
        EXPECT_TRUE(result.ok || !result.failingLine.empty());
        Outline(server);
        ASSERT_TRUE(WriteServerFile(server, path, nullptr).ok());
        ServerFileResult read;
        const std::unique_ptr<CFTP_Server> again = ReadServerFile(path, nullptr, read);
        ASSERT_TRUE(again) << read.detail;
        EXPECT_EQ(Dump(*again), Dump(server));
    }
}

} // namespace
