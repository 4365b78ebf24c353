/*
 * Feeds command lines to ParseStartRequest and checks the kind of request and the text left for
 * it. Leading blanks and a recognised keyword are dropped, while anything else that is not blank
 * stays whole as a server file name.
 */
#include <gtest/gtest.h>

#include "shell/app/command_line.h"

namespace {

TEST(StartRequests, SwitchesAndServerFiles) {
    using Kind = StartRequest::Kind;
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
    // The line is printed with a failure, since the loop runs on through the remaining cases.
    for (const auto& c : cases) {
        const StartRequest request = ParseStartRequest(c.line);
        EXPECT_EQ(request.kind, c.kind) << c.line;
        EXPECT_EQ(request.rest, c.rest) << c.line;
    }
}

} // namespace
