/*
 * Checks type descriptions against the desktop's MIME data: a known extension, an unknown one, and
 * names differing only in case.
 */
#include <gtest/gtest.h>

#include "platform/qt/mime_file_type_registry.h"
#include "sitemap/ftp_file.h"

namespace {

TEST(MimeFileTypes, KnownAndUnknownExtensions) {
    CMimeFileTypeRegistry types;
    std::string description;
    ASSERT_TRUE(types.Describe(".txt", description));
    EXPECT_FALSE(description.empty());
    EXPECT_FALSE(types.Describe(".zzqqxx", description));
    // An unknown type falls back to its extension in capitals.
    EXPECT_EQ(FileTypeName(types, "x.zzqqxx"), "ZZQQXX File");
    EXPECT_EQ(FileTypeName(types, "notes.TXT"), FileTypeName(types, "notes.txt"));
}

} // namespace
