// Files of 4 GiB and more in the server file: the 32-bit size field says "at least 4 GiB" and
// the exact sizes follow the server object in a trailer that a reader of the plain layout never
// reaches.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "sitemap/ftp_file.h"
#include "sitemap/ftp_server.h"
#include "sitemap/server_file.h"
#include "sitemap/site_map_dump.h"
#include "tests/support/byte_builder.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr std::int64_t kGiB = 1024ll * 1024 * 1024;
const std::string kMarker = "\xFFOstrello FTP sizes\xFF";

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Dump(const CFTP_Server& server) {
    std::ostringstream out;
    DumpSiteMap(server, out);
    return out.str();
}

std::vector<std::uint8_t> Written(const CFTP_Server& server) {
    CTempDir dir;
    EXPECT_TRUE(WriteServerFile(server, dir.File("s.svr"), nullptr).ok());
    return ReadBytes(dir.File("s.svr"));
}

// The plain layout of a server "host" whose root holds one file, `size` as the u32 field.
CByteBuilder OneFileLayout(const std::string& name, std::uint32_t size) {
    CByteBuilder bytes;
    bytes.ServerHeader()
        .U32(0) // statistics
        .U32(1)
        .Text("") // root date and description
        .U32(0)   // no folders
        .U32(1)   // one file
        .U32(4)
        .Text(name)
        .U32(1)
        .Text("")   // date, description
        .Text("")   // local path
        .U32(1)     // local time
        .U32(size); // size
    return bytes;
}

CByteBuilder& U64(CByteBuilder& bytes, std::uint64_t value) {
    return bytes.U32(static_cast<std::uint32_t>(value))
        .U32(static_cast<std::uint32_t>(value >> 32));
}

std::unique_ptr<CFTP_Server> OneFileServer(const std::string& name, std::int64_t size) {
    auto server = std::make_unique<CFTP_Server>();
    server->Settings().address = "host";
    server->Settings().userName = "anonymous";
    server->Settings().downloadDirectory = "/tmp";
    server->Settings().refreshDays = 7;
    server->Settings().transferType = 2;
    server->AddFile(name)->SetSize(size);
    return server;
}

std::int64_t SizeOf(CFTP_Server& server, std::string_view path) {
    CFTP_FileBase* file = server.FindFileByPath(path);
    return file ? file->GetSize() : -1;
}

TEST(ServerFileSizes, RoundTripKeepsSizesPast32Bits) {
    CFTP_Server server;
    server.Settings().address = "mirror.example.org";
    auto* pub = server.AddFolder("pub", 0);
    auto* isos = static_cast<CFTP_Directory*>(pub)->AddFolder("isos", 0);
    static_cast<CFTP_Directory*>(isos)->AddFile("dvd.iso")->SetSize(5 * kGiB);
    static_cast<CFTP_Directory*>(isos)->AddFile("name with spaces.img")->SetSize(4 * kGiB);
    static_cast<CFTP_Directory*>(pub)->AddFile("largest")->SetSize(INT64_MAX);
    static_cast<CFTP_Directory*>(pub)->AddFile("all-ones")->SetSize(4 * kGiB - 1);
    static_cast<CFTP_Directory*>(pub)->AddFile("small")->SetSize(12);
    static_cast<CFTP_Directory*>(pub)->AddFileLink("dvd-link", "isos/dvd.iso");

    const auto bytes = Written(server);
    ServerFileResult result;
    auto again = ParseServerFile(bytes, result);
    ASSERT_TRUE(again) << result.detail;
    EXPECT_EQ(Dump(*again), Dump(server));
    EXPECT_EQ(SizeOf(*again, "/pub/isos/dvd.iso"), 5 * kGiB);
    EXPECT_EQ(SizeOf(*again, "/pub/isos/name with spaces.img"), 4 * kGiB);
    EXPECT_EQ(SizeOf(*again, "/pub/largest"), INT64_MAX);
    EXPECT_EQ(SizeOf(*again, "/pub/all-ones"), 4 * kGiB - 1);
    EXPECT_EQ(SizeOf(*again, "/pub/small"), 12);
    // Writing what was read gives the same bytes.
    EXPECT_EQ(Written(*again), bytes);
}

// The trailer's exact bytes, and what a reader of the plain layout sees of the same file.
TEST(ServerFileSizes, TrailerLayoutAndTheOlderReadersView) {
    const auto bytes = Written(*OneFileServer("big.iso", 5 * kGiB));
    CByteBuilder expected = OneFileLayout("big.iso", 0xFFFFFFFF);
    const std::size_t layoutEnd = expected.Bytes().size();
    expected.Raw(kMarker).U32(1).Text("/big.iso");
    U64(expected, 5ull << 30);
    EXPECT_EQ(bytes, expected.Bytes());

    // The plain layout alone is a whole server file: what a reader that stops there (any older
    // one) gets, a file of "at least 4 GiB".
    ServerFileResult result;
    auto older = ParseServerFile(std::span(bytes.data(), layoutEnd), result);
    ASSERT_TRUE(older) << result.detail;
    EXPECT_EQ(SizeOf(*older, "/big.iso"), 4294967295);
}

// A site map without a size of 4 GiB or more has no trailer: its file is the plain layout.
TEST(ServerFileSizes, NoBigSizeNoTrailer) {
    for (const std::int64_t size : {std::int64_t{0}, 4 * kGiB - 1}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(Written(*OneFileServer("f", size)),
                  OneFileLayout("f", static_cast<std::uint32_t>(size)).Bytes());
    }
}

// Trailer entries that do not belong to a file whose field has all bits set change nothing.
TEST(ServerFileSizes, TrailerEntriesThatDoNotFitAreIgnored) {
    struct Case {
        const char* name;
        std::uint32_t field;
        const char* path;
        std::uint64_t size;
        std::int64_t expected;
    } cases[] = {
        {"applies", 0xFFFFFFFF, "/f", 6ull << 30, 6 * kGiB},
        {"field not all ones", 12, "/f", 6ull << 30, 12},
        {"unknown path", 0xFFFFFFFF, "/g", 6ull << 30, 4294967295},
        {"path without root slash", 0xFFFFFFFF, "f", 6ull << 30, 4294967295},
        {"size the field could hold", 0xFFFFFFFF, "/f", 77, 4294967295},
        {"size beyond 63 bits", 0xFFFFFFFF, "/f", 1ull << 63, 4294967295},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CByteBuilder bytes = OneFileLayout("f", c.field);
        bytes.Raw(kMarker).U32(1).Text(c.path);
        U64(bytes, c.size);
        ServerFileResult result;
        auto server = ParseServerFile(bytes.Bytes(), result);
        ASSERT_TRUE(server) << result.detail;
        EXPECT_EQ(SizeOf(*server, "/f"), c.expected);
    }
}

// Bytes after the server object that are no trailer are left alone, as they always were; a
// trailer that is cut or claims more than the file holds is a malformed file.
TEST(ServerFileSizes, WhatFollowsTheServerObject) {
    const auto whole = Written(*OneFileServer("big.iso", 5 * kGiB));
    const std::size_t layoutEnd = OneFileLayout("big.iso", 0xFFFFFFFF).Bytes().size();
    for (std::size_t cut = layoutEnd; cut < whole.size(); ++cut) {
        ServerFileResult result;
        auto server = ParseServerFile(std::span(whole.data(), cut), result);
        if (cut < layoutEnd + kMarker.size()) {
            // Part of a marker is no marker: the size stays "at least 4 GiB".
            ASSERT_TRUE(server) << "cut at " << cut;
            EXPECT_EQ(SizeOf(*server, "/big.iso"), 4294967295);
        } else {
            ASSERT_FALSE(server) << "cut at " << cut;
            EXPECT_EQ(result.error, ServerFileResult::Error::InvalidFormat);
        }
    }

    CByteBuilder junk = OneFileLayout("big.iso", 0xFFFFFFFF);
    junk.Raw("anything else");
    ServerFileResult result;
    ASSERT_TRUE(ParseServerFile(junk.Bytes(), result)) << result.detail;

    CByteBuilder tooMany = OneFileLayout("big.iso", 0xFFFFFFFF);
    tooMany.Raw(kMarker).U32(0x7FFFFFFF).Text("/big.iso");
    U64(tooMany, 5ull << 30);
    EXPECT_FALSE(ParseServerFile(tooMany.Bytes(), result));
    EXPECT_EQ(result.error, ServerFileResult::Error::InvalidFormat);
}

} // namespace
