// The one-command operations against scripted replies, with no socket.

#include <gtest/gtest.h>

#include "engine/ftp/simple_command_operation.h"
#include "tests/support/operation_script.h"

namespace {

using Commands = std::vector<std::string>;
using Error = std::pair<std::int32_t, std::int32_t>;

// Each row builds a command list, answers it from scripted replies and states what must come of
// it. Every row holds one reply for each command in sent, so a row that stops early also ends its
// replies there.
struct SimpleCase {
    const char* name;
    // The captureless lambdas in the table convert to this plain function pointer, so the command
    // list is built when the test calls it and not when the table is initialised.
    std::vector<CommandAndRefusal> (*commands)();
    std::vector<OperationScript::Reply> replies;
    Commands sent;
    bool done;
    Error error;
    // For a row that fails, nullptr is itself a check: the recorded error must then carry no
    // server text.
    const char* serverText; // the recorded reply text, or nullptr for none
};

// In the refusal rows sent ends with the refused command: after 550 to CWD no DELE follows. Rename
// goes on to RNTO after a 350, and its new name loses its folder, so "/elsewhere/b.txt" goes out
// as "RNTO b.txt".
const SimpleCase kCases[] = {
    {"DeleteInAFolder",
     [] { return DeleteFileCommands("/pub/old.txt"); },
     {{250, "OK\r\n"}, {250, "Deleted\r\n"}},
     {"CWD /pub", "DELE old.txt"},
     true,
     {0, 0},
     nullptr},
    {"DeleteWithoutAFolder",
     [] { return DeleteFileCommands("old.txt"); },
     {{250, "Deleted\r\n"}},
     {"DELE old.txt"},
     true,
     {0, 0},
     nullptr},
    {"DeleteAtTheTop",
     [] { return DeleteFileCommands("/old.txt"); },
     {{250, "OK\r\n"}, {250, "Deleted\r\n"}},
     {"CWD /", "DELE old.txt"},
     true,
     {0, 0},
     nullptr},
    {"FolderMissing",
     [] { return DeleteFileCommands("/gone/old.txt"); },
     {{550, "No such folder\r\n"}},
     {"CWD /gone"},
     false,
     {ErrorRefused, IDS_DIRECTORY_NOT_FOUND},
     "No such folder\r\n"},
    {"DeleteRefused",
     [] { return DeleteFileCommands("/pub/old.txt"); },
     {{250, "OK\r\n"}, {450, "Busy\r\n"}},
     {"CWD /pub", "DELE old.txt"},
     false,
     {ErrorRefused, IDS_DELETE_REFUSED},
     "Busy\r\n"},
    {"MakeFolderDropsTheSlash",
     [] { return MakeFolderCommands("/pub/new/"); },
     {{250, "OK\r\n"}, {257, "Made\r\n"}},
     {"CWD /pub", "MKD new"},
     true,
     {0, 0},
     nullptr},
    {"MakeFolderRefused",
     [] { return MakeFolderCommands("/pub/new"); },
     {{250, "OK\r\n"}, {550, "Denied\r\n"}},
     {"CWD /pub", "MKD new"},
     false,
     {ErrorRefused, IDS_NEW_FOLDER_REFUSED},
     "Denied\r\n"},
    {"RemoveFolder",
     [] { return RemoveFolderCommands("/pub/old/"); },
     {{250, "OK\r\n"}, {250, "Removed\r\n"}},
     {"CWD /pub", "RMD old"},
     true,
     {0, 0},
     nullptr},
    {"Rename",
     [] { return RenameCommands("/pub/a.txt", "/elsewhere/b.txt"); },
     {{250, "OK\r\n"}, {350, "Go on\r\n"}, {250, "Renamed\r\n"}},
     {"CWD /pub", "RNFR a.txt", "RNTO b.txt"},
     true,
     {0, 0},
     nullptr},
    {"RenameFromRefused",
     [] { return RenameCommands("/pub/a.txt", "b.txt"); },
     {{250, "OK\r\n"}, {550, "No a.txt\r\n"}},
     {"CWD /pub", "RNFR a.txt"},
     false,
     {ErrorRefused, IDS_RENAME_REFUSED},
     "No a.txt\r\n"},
    {"RenameToRefused",
     [] { return RenameCommands("/pub/a.txt", "b.txt"); },
     {{250, "OK\r\n"}, {350, "Go on\r\n"}, {553, "Bad name\r\n"}},
     {"CWD /pub", "RNFR a.txt", "RNTO b.txt"},
     false,
     {ErrorRefused, IDS_RENAME_REFUSED},
     "Bad name\r\n"},
    {"ChangeFolder",
     [] { return ChangeFolderCommands("/pub"); },
     {{250, "OK\r\n"}},
     {"CWD /pub"},
     true,
     {0, 0},
     nullptr},
    // The connection's own failure is recorded by the session; nothing more is added.
    {"ConnectionDrops",
     [] { return DeleteFileCommands("/pub/old.txt"); },
     {{-1, ""}},
     {"CWD /pub"},
     false,
     {ErrorConnection, IDS_SOCK_CONN_RESET},
     nullptr},
};

class SimpleCommands : public testing::TestWithParam<SimpleCase> {};

// Runs the operation to its end against the row's replies, then compares what was sent, the
// outcome and the error.
TEST_P(SimpleCommands, SendsEachCommandUntilTheFirstRefusal) {
    const SimpleCase& c = GetParam();
    CRecordingOperationHost host;
    CSimpleCommandOperation operation(host, c.commands());
    OperationScript script;
    script.replies = c.replies;
    const OperationRun run = RunScript(operation, script);
    // The whole list is compared, so a command sent after a refusal fails the row just as a
    // missing one does.
    EXPECT_EQ(run.steps, c.sent);
    EXPECT_EQ(run.done, c.done);
    EXPECT_EQ(FirstError(operation), c.error);
    // One failure may leave one error at most, which is why looking at the front one below is
    // enough.
    EXPECT_LE(operation.Errors().size(), 1u);
    if (c.serverText) {
        EXPECT_EQ(operation.Errors().front().serverText, std::string(c.serverText));
    } else if (!operation.Errors().empty()) {
        EXPECT_FALSE(operation.Errors().front().serverText);
    }
    // The waiting status is set once for the operation, not once for each command: Rename sends
    // three and still expects a single entry.
    EXPECT_EQ(host.statuses, std::vector<std::int32_t>{COMMS_WAITING_ACK});
}

// GoogleTest takes the row's name into the test name, so names must be unique and hold only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, SimpleCommands, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
