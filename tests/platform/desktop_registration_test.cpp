// The server file type's registration with the desktop, in a data folder of the test's own.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/desktop_registration.h"
#include "tests/support/temp_dir.h"

namespace {

// Registers the file type in a temporary data folder and reads the written files back to compare
// them. DesktopExecValue is checked alone first, as it gives the Exec value of the desktop entry;
// the other tests call RegisterServerFileType with a data folder, a program path and icon bytes.
// Its result tells success, an error text and, separately, whether the type and the applications
// changed. Contents gives an empty string for a file that cannot be opened, so a missing file
// fails the comparisons.
std::string Contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// The PNG signature of eight bytes and then plain text: no real image, which is enough since the
// tests only compare the icon files byte for byte.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "pretend icon";

} // namespace

TEST(DesktopExecValue, QuotesAndEscapesThePath) {
    struct Case {
        const char* path;
        const char* exec;
    };
    // The raw strings show each value as it stands in the file. A backslash in the path is first
    // escaped to two, and the doubling then makes four. A percent sign is doubled because a single
    // one starts a field code such as %f. A path with a line break, like an empty one, gives an
    // empty value.
    const Case cases[] = {
        {"/usr/bin/navlo", R"("/usr/bin/navlo" %f)"},
        {"/opt/Ostrello FTP/navlo", R"("/opt/Ostrello FTP/navlo" %f)"},
        // Each of ", `, $ takes a backslash, which the file format then doubles.
        {"/tmp/a\"b/navlo", R"("/tmp/a\\"b/navlo" %f)"},
        {"/tmp/$HOME/navlo", R"("/tmp/\\$HOME/navlo" %f)"},
        {"/tmp/`id`/navlo", R"("/tmp/\\`id\\`/navlo" %f)"},
        {"/tmp/a\\b/navlo", R"("/tmp/a\\\\b/navlo" %f)"},
        {"/tmp/100%/navlo", R"("/tmp/100%%/navlo" %f)"},
        {"/tmp/two\nlines/navlo", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DesktopExecValue(c.path), c.exec) << c.path;
}

TEST(DesktopRegistration, WritesTheTypeTheProgramAndTheIcons) {
    CTempDir data;
    const DesktopRegistrationResult result =
        RegisterServerFileType({data.Path().string(), "/opt/ostrello/navlo", kPng});
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(result.mimeChanged);
    EXPECT_TRUE(result.applicationsChanged);

    const std::string mime = Contents(data.Path() / "mime/packages/ostrello-ftp-server.xml");
    EXPECT_NE(mime.find("<glob pattern=\"*.svr\"/>"), std::string::npos);
    EXPECT_NE(mime.find("<comment>Ostrello FTP Server File</comment>"), std::string::npos);
    EXPECT_NE(mime.find(kServerFileMimeType), std::string::npos);

    const std::string entry = Contents(data.Path() / "applications/ostrello-navlo.desktop");
    // The line breaks in the pattern make it match the whole line, so nothing may stand before or
    // after the value.
    EXPECT_NE(entry.find("\nExec=\"/opt/ostrello/navlo\" %f\n"), std::string::npos);
    EXPECT_NE(entry.find(std::string("\nMimeType=") + kServerFileMimeType + ";\n"),
              std::string::npos);
    // The same bytes go in twice, once under apps and once under mimetypes.
    EXPECT_EQ(Contents(data.Path() / "icons/hicolor/48x48/apps/ostrello-navlo.png"), kPng);
    EXPECT_EQ(Contents(data.Path() /
                       "icons/hicolor/48x48/mimetypes/application-x-ostrello-ftp-server.png"),
              kPng);
}

TEST(DesktopRegistration, ASecondStartWritesNothingAndKeepsAChosenTypeIcon) {
    CTempDir data;
    ASSERT_TRUE(RegisterServerFileType({data.Path().string(), "/usr/bin/navlo", kPng}).ok);
    const auto typeIcon =
        data.Path() / "icons/hicolor/48x48/mimetypes/application-x-ostrello-ftp-server.png";
    // The next call must leave an icon that is already there, even though its bytes now differ
    // from kPng.
    std::ofstream(typeIcon, std::ios::trunc) << "the user's own icon";

    const DesktopRegistrationResult again =
        RegisterServerFileType({data.Path().string(), "/usr/bin/navlo", kPng});
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_FALSE(again.mimeChanged);
    EXPECT_FALSE(again.applicationsChanged);
    EXPECT_EQ(Contents(typeIcon), "the user's own icon");

    // The program moved: its entry follows, the type stays as it was.
    const DesktopRegistrationResult moved =
        RegisterServerFileType({data.Path().string(), "/opt/navlo", kPng});
    ASSERT_TRUE(moved.ok) << moved.error;
    EXPECT_FALSE(moved.mimeChanged);
    EXPECT_TRUE(moved.applicationsChanged);
    EXPECT_NE(Contents(data.Path() / "applications/ostrello-navlo.desktop")
                  .find("\nExec=\"/opt/navlo\" %f\n"),
              std::string::npos);
}

TEST(DesktopRegistration, FailsClearly) {
    CTempDir data;
    // A plain file where the folders should go.
    std::ofstream(data.Path() / "blocked") << "x";
    // No folder can be made below a plain file, so the registration fails, and its error must name
    // the path in the way.
    const DesktopRegistrationResult blocked =
        RegisterServerFileType({(data.Path() / "blocked").string(), "/usr/bin/navlo", kPng});
    EXPECT_FALSE(blocked.ok);
    EXPECT_NE(blocked.error.find("blocked"), std::string::npos) << blocked.error;

    EXPECT_FALSE(RegisterServerFileType({"", "/usr/bin/navlo", kPng}).ok);
    // A line break in the path leaves no Exec value. The missing applications folder shows that
    // this is found before the folder is made; the two calls above were given other data folders.
    const DesktopRegistrationResult unnamed =
        RegisterServerFileType({data.Path().string(), "/tmp/a\nb", kPng});
    EXPECT_FALSE(unnamed.ok);
    EXPECT_FALSE(std::filesystem::exists(data.Path() / "applications"));
}
