/*
 * Checks that each dialogue line goes to the window and, if the settings ask for it, to a file.
 * The settings are fetched through a callback, so the tests change a local copy between lines and
 * look at the file after each change.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/dialogue_log.h"
#include "tests/support/temp_dir.h"

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class RecordingWindow : public ILogWindow {
public:
    std::vector<std::pair<std::uint32_t, std::string>> lines;
    void AppendLine(std::uint32_t colour, const std::string& text) override {
        lines.emplace_back(colour, text);
    }
};

TEST(DialogueLog, FileFollowsTheSettings) {
    CTempDir dir;
    LogFileSettings settings;
    settings.logFile = dir.File("first.log");
    RecordingWindow window;
    // Captured by reference, so each change to settings below is visible to the log without
    // telling it.
    CDialogueLog log(&window, [&] { return settings; });

    EXPECT_TRUE(log.Log(LOG_STATUS, "before"));
    EXPECT_FALSE(std::filesystem::exists(dir.File("first.log"))); // off: no file at all

    settings.logToFile = true; // switched on while running: created at the next line
    log.Log(LOG_COMMAND, "USER anonymous");
    log.Log(LOG_SERVER, "331 Please specify the password.");
    EXPECT_EQ(ReadFile(dir.File("first.log")),
              "USER anonymous\r\n331 Please specify the password.\r\n");

    settings.logFile = dir.File("second.log"); // a new name starts a new file
    log.Log(LOG_SERVER, "230 Login successful.");
    EXPECT_EQ(ReadFile(dir.File("second.log")), "230 Login successful.\r\n");

    settings.logToFile = false;
    log.Log(LOG_SERVER, "not written");
    settings.logToFile = true; // on again: the file starts afresh
    log.Log(LOG_SERVER, "again");
    EXPECT_EQ(ReadFile(dir.File("second.log")), "again\r\n");

    // All six lines reached the window, including the two logged while the file was off.
    ASSERT_EQ(window.lines.size(), 6u);
    EXPECT_EQ(window.lines[1],
              std::make_pair(std::uint32_t{LOG_COMMAND}, std::string("USER anonymous")));
    log.DetachLogWindow();
    // The result speaks for the window only: it is false here although file logging is still on.
    EXPECT_FALSE(log.Log(LOG_SERVER, "file only"));
    EXPECT_EQ(window.lines.size(), 6u);
}

TEST(DialogueLog, UnwritableFileIsSkipped) {
    // With no window and no file that can be opened, the line is dropped without an exception.
    LogFileSettings settings{true, "/nonexistent-folder/ftp.log"};
    CDialogueLog log(nullptr, [&] { return settings; });
    EXPECT_FALSE(log.Log(LOG_SERVER, "goes nowhere"));
}

} // namespace
