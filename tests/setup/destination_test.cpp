// The installation folder as typed: "~" forms, absolute and relative paths, and the texts that
// are refused.

#include <gtest/gtest.h>

#include "common/string_ids.h"
#include "setup/destination.h"

namespace {

TEST(Destination, TypedFolderBecomesAbsolute) {
    struct Case {
        const char* text;
        const char* home;
        const char* current; // "" for the wizard, which takes no relative path
        const char* folder;  // nullptr when refused
        unsigned message;
    };
    const Case cases[] = {
        {"~", "/home/ann", "", "/home/ann", 0},
        {"~/", "/home/ann", "", "/home/ann", 0},
        {"~/Ostrello FTP", "/home/ann", "", "/home/ann/Ostrello FTP", 0},
        {"~/a/../b/./c/", "/home/ann/", "", "/home/ann/b/c", 0},
        {"/opt/Ostrello FTP/", "/home/ann", "", "/opt/Ostrello FTP", 0},
        {"/", "/home/ann", "", "/", 0},
        {"Ostrello FTP", "/home/ann", "/work", "/work/Ostrello FTP", 0},
        {"./a/../FTP", "/home/ann", "/work", "/work/FTP", 0},
        {"Ostrello FTP", "/home/ann", "", nullptr, IDS_SETUP_FOLDER_NOT_FULL},
        {"~bob/FTP", "/home/ann", "/work", nullptr, IDS_SETUP_FOLDER_NOT_FULL},
        {"~", "", "/work", nullptr, IDS_SETUP_FOLDER_NOT_FULL},
        {"~/FTP", "relative", "/work", nullptr, IDS_SETUP_FOLDER_NOT_FULL},
        {"", "/home/ann", "/work", nullptr, IDS_SETUP_FOLDER_MISSING},
        {" \t ", "/home/ann", "/work", nullptr, IDS_SETUP_FOLDER_MISSING},
    };
    for (const Case& c : cases) {
        const DestinationCheck check = ResolveDestination(c.text, c.home, c.current);
        EXPECT_EQ(check.folder, c.folder ? c.folder : "") << '"' << c.text << '"';
        EXPECT_EQ(check.message, c.message) << '"' << c.text << '"';
    }
}

} // namespace
