// The installation folder as typed: "~" forms, absolute and relative paths, and the texts that
// are refused; folders that cannot be written.

#include <gtest/gtest.h>
#include <unistd.h>

#include "common/string_ids.h"
#include "setup/destination.h"
#include "tests/setup/distribution.h"

namespace fs = std::filesystem;

namespace {

// Dots, double dots and a final slash are folded away: "~/a/../b/./c/" with home "/home/ann/"
// becomes "/home/ann/b/c". A relative text needs a current folder, and "~" needs an absolute home;
// another user's "~bob" is refused even when both are given.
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
        // A refused row must leave the folder empty as well as set its message, so a caller cannot
        // pick up a half-resolved path.
        EXPECT_EQ(check.folder, c.folder ? c.folder : "") << '"' << c.text << '"';
        EXPECT_EQ(check.message, c.message) << '"' << c.text << '"';
    }
}

// Root may write almost anywhere: a read-only file system is what refuses it too.
TEST(Destination, MustBeWritable) {
    CTempDir temp;
    // A plain file serves two rows: as the destination itself, and as a parent under which no
    // folder can be made.
    WriteLocal(temp.Path() / "file", "x");
    // Declared after temp, so it is destroyed first and the mount is gone before the folder that
    // holds it.
    CReadOnlyMount readOnly(temp.Path() / "ro");
    struct Case {
        fs::path folder;
        bool accepted;
    };
    std::vector<Case> cases = {{temp.Path(), true},
                               {temp.Path() / "new" / "deeper", true},
                               {temp.Path() / "file", false},
                               {temp.Path() / "file" / "FTP", false}};
    // Without the right to mount, "ro" is just an ordinary writable folder and these rows would
    // fail, so they are added only once the mount worked.
    if (readOnly.Mounted()) {
        cases.push_back({readOnly.Path(), false});
        cases.push_back({readOnly.Path() / "new" / "deeper", false});
    } else {
        GTEST_LOG_(INFO) << "read-only rows skipped: " << readOnly.Why();
    }
    // Permissions refuse every user but root.
    fs::create_directory(temp.Path() / "locked");
    // Mode 0555 takes the write bit from the owner too, so creating "FTP" inside fails for an
    // ordinary user; root bypasses the mode bits.
    fs::permissions(temp.Path() / "locked", fs::perms(0555));
    if (::geteuid() != 0)
        cases.push_back({temp.Path() / "locked" / "FTP", false});
    for (const Case& c : cases)
        EXPECT_EQ(CheckDestinationWritable(c.folder.string()),
                  c.accepted ? 0u : unsigned{IDS_SETUP_FOLDER_NOT_WRITABLE})
            << c.folder;
}

} // namespace
