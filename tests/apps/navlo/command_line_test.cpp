/*
 * Checks how the way navlo is started becomes a StartRequest, from one line of text with
 * ParseStartRequest and from separate arguments with ParseStartArguments. In both, a known switch
 * at the front decides the kind, other text is taken as a server file to open, and blank input
 * asks for nothing. The line form hands on the remaining text in rest, the argument form a list in
 * arguments.
 */
#include <gtest/gtest.h>

#include "apps/navlo/command_line.h"

namespace {

TEST(StartRequests, SwitchesAndServerFiles) {
    using Kind = StartRequest::Kind;
    // Blanks before the switch are dropped, and rest starts after the blank that follows it.
    // Without a known switch the whole line is kept, its "-" included.
    const struct {
        const char* line;
        Kind kind;
        const char* rest;
    } cases[] = {
        {"  -get ftp://srv1/x size:10", Kind::Get, "ftp://srv1/x size:10"},
        {"-GET ftp://srv1/x", Kind::Get, "ftp://srv1/x"},
        {"-Run Nightly", Kind::Run, "Nightly"},       // the keyword in any case, the rest as given
        {"- get x", Kind::OpenServerFile, "- get x"}, // "-" then a space is no switch
        {"-x something", Kind::OpenServerFile, "-x something"},
        {"/home/me/Servers/ftp.example.org.svr", Kind::OpenServerFile,
         "/home/me/Servers/ftp.example.org.svr"},
        {"", Kind::None, ""},
        {"   ", Kind::None, ""},
    };
    for (const auto& c : cases) {
        const StartRequest request = ParseStartRequest(c.line);
        EXPECT_EQ(request.kind, c.kind) << c.line;
        EXPECT_EQ(request.rest, c.rest) << c.line;
    }
}

// Arguments as a starter gives them: each is one field, blanks and all.
TEST(StartRequests, ArgumentsStayWhole) {
    using Kind = StartRequest::Kind;
    using Args = std::vector<std::string>;
    // A server file path that the shell split at a blank is joined again with one blank:
    // "/home/me/My" and "Servers/ftp.svr" become one argument. A switch followed by nothing, or by
    // blanks only, gives Usage with an empty list.
    const struct {
        Args arguments;
        Kind kind;
        Args after;
    } cases[] = {
        {{"-get", "ftp://srv1/my%20file", "as:/x/my dir/out.bin", "password:a b"},
         Kind::Get,
         {"ftp://srv1/my%20file", "as:/x/my dir/out.bin", "password:a b"}},
        {{"-run", "Nightly Build"}, Kind::Run, {"Nightly Build"}},
        {{"/home/me/My Servers/ftp.svr"}, Kind::OpenServerFile, {"/home/me/My Servers/ftp.svr"}},
        {{"/home/me/My", "Servers/ftp.svr"}, Kind::OpenServerFile, {"/home/me/My Servers/ftp.svr"}},
        {{"--help"}, Kind::Usage, {}},
        {{"-h"}, Kind::Usage, {}},
        {{"-get"}, Kind::Usage, {}}, // no address: usage, never a window that waits
        {{"-get", " "}, Kind::Usage, {}},
        {{"-RUN"}, Kind::Usage, {}},
        {{}, Kind::None, {}},
        {{""}, Kind::None, {}},
    };
    for (const auto& c : cases) {
        const StartRequest request = ParseStartArguments(c.arguments);
        // PrintToString is needed because a vector has no stream operator of its own.
        EXPECT_EQ(request.kind, c.kind) << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(request.arguments, c.after) << ::testing::PrintToString(c.arguments);
    }
}

} // namespace
