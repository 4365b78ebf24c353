/*
 * Checks the archie search from the command line down to the packets. RunTool returns when the
 * program has ended, so the answering side needs its own thread; that thread fills the captured
 * request and acknowledgements, and the test reads them after joining it. The second test needs no
 * thread, because its server stays mute and its cases are command lines compared by status and
 * messages.
 */
#include <gtest/gtest.h>

#include <thread>

#include "tests/apps/navlo-tool/tool_run.h"
#include "tests/archie/fake_ardp_server.h"
#include "tests/support/temp_dir.h"

// navlo-tool archie against a fake ARDP server on 127.0.0.1, served from a thread while the
// tool runs.

namespace {

// Builds the three reply lines that describe one file. The size is free text, so "9 kB" has to
// reach the output unchanged, and the fixed time 19940315120000Z is what appears there as
// 1994-03-15.
std::string Record(const std::string& name, const std::string& path,
                   const std::string& size = "1234") {
    return "LINK L FILE " + name + " INTERNET-D srv1 ASCII " + path + " 0 0\n" +
           "LINK-INFO L SIZE ASCII " + size + "\n" +
           "LINK-INFO L LAST-MODIFIED ASCII 19940315120000Z\n";
}

TEST(ArchieCommand, PrintsEachDistinctFileAndAcknowledges) {
    CFakeArdpServer server;
    CTempDir dir;
    std::string request;
    // The thread writes `request` and `acks` without a lock; that holds because this test reads
    // them after join().
    std::vector<int> acks;
    std::thread serve([&] {
        const auto first = server.Receive();
        // When no request arrives the thread just ends, so the join below returns and the test
        // fails on its expectations.
        if (!first)
            return;
        request = first->Payload();
        ArdpPacket packet{.id = first->Id(),
                          .sequence = 1,
                          .total = 2,
                          .text = Record("a\tb.tar", "/pub/a\tb.tar"),
                          .flags = 0x80};
        server.Send(packet.Bytes());
        packet.sequence = 2;
        // Repeats the record of packet 1 and adds a new one: three records in two packets, but two
        // distinct files.
        packet.text = Record("a\tb.tar", "/pub/a\tb.tar") + Record("c.zip", "c.zip", "9 kB");
        server.Send(packet.Bytes());
        // Waits long for the two expected acknowledgements, then briefly for a surplus one, which
        // would show up as a third element in `acks`.
        while (auto ack = server.Receive(acks.size() < 2 ? 5000 : 100))
            acks.push_back(ack->ReceivedThrough());
    });
    const ToolRun run = RunTool("archie '" + server.Server() +
                                    " a description' '^a.*$' --mode "
                                    "regex --timeout 20",
                                "", dir.File("err"));
    serve.join();
    EXPECT_EQ(run.status, 0);
    // The tab inside the name comes out as \t, so it can't be taken for a column separator. The
    // path "c.zip" has no leading slash, and the URL supplies it.
    EXPECT_EQ(run.out, "a\\tb.tar\tsrv1\t1234\t1994-03-15\tftp://srv1/pub/a\\tb.tar\n"
                       "c.zip\tsrv1\t9 kB\t1994-03-15\tftp://srv1/c.zip\n");
    EXPECT_EQ(ReadText(dir.File("err")), "Archie Server Found - Issuing Search Request\n"
                                         "Waiting for a Response\n"
                                         "Received Packet 1 of 2: Processed 1 packets\n"
                                         "Received Packet 2 of 2: Processed 2 packets\n"
                                         "Request Completed SuccessFully\n"
                                         "2 Distinct Files Found\n");
    EXPECT_NE(request.find("DIRECTORY ASCII ARCHIE/MATCH(100,0,R)/^a.*$\n"), std::string::npos);
    EXPECT_EQ(acks, (std::vector<int>{1, 2}));
}

TEST(ArchieCommand, FailuresAndTimeout) {
    CFakeArdpServer silent; // takes the request and never answers
    struct Case {
        const char* name;
        std::string arguments;
        int status;
        std::string out;
    };
    const Case cases[] = {
        {"HostNotFound", "archie nosuch.invalid x", 1,
         "Finding Archie Server\nArchie Host Not Found\n"},
        {"BadPort", "archie 127.0.0.1:0 x", 1, "Archie Host Not Found\n"},
        {"Timeout", "archie " + silent.Server() + " x --timeout 1", 2,
         "Archie Server Found - Issuing Search Request\nWaiting for a Response\n"},
        {"UnknownMode", "archie 127.0.0.1 x --mode fuzzy", 64, ""},
        {"NoTimeout", "archie 127.0.0.1 x --timeout 0", 64, ""},
        {"MissingPattern", "archie 127.0.0.1", 64, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = RunTool(c.arguments);
        EXPECT_EQ(run.status, c.status);
        // Usage errors (64) are checked by status alone; their `out` entries are placeholders. No
        // error file is passed here, and the progress messages are expected in run.out.
        if (c.status != 64) {
            EXPECT_EQ(run.out, c.out);
        }
    }
    // The request still waits in the fake server's socket after the tool has given up, so the
    // Timeout case did send it and didn't fail earlier.
    EXPECT_TRUE(silent.Receive(0).has_value()) << "the timed-out request was sent";
}

} // namespace
