// What a server's FEAT reply changes, against a scripted server: MLSD listings, the fall-back
// to LIST, and UTF-8 names; and the FEAT replies a real server would not give on demand.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/string_table.h"
#include "tests/support/comms_session.h"
#include "tests/support/scripted_ftp_server.h"

namespace {

const char kFeatures[] = "211-Features:\r\n MLST type*;size*;modify*;\r\n UTF8\r\n211 End\r\n";
const char kMlsdListing[] = "type=cdir;modify=20250101000000; /pub\r\n"
                            "type=pdir;modify=20250101000000; ..\r\n"
                            "type=file;size=1234;modify=20250310140512;  read me.txt\r\n";
const char kListListing[] = "-rw-r--r-- 1 0 0 1234 Jan 05 1997 read me.txt\r\n";

// A login whose FEAT is answered with `features` (OPTS answered 200 when it lists UTF8).
CFtpScript LogInWith(const std::string& features, bool utf8) {
    CFtpScript script;
    script.Send("220 Scripted\r\n")
        .Expect("USER")
        .Send("331 Password\r\n")
        .Expect("PASS")
        .Send("230 In\r\n")
        .Expect("FEAT")
        .Send(features);
    if (utf8)
        script.Expect("OPTS UTF8 ON").Send("200 Always in UTF8 mode.\r\n");
    return script;
}

// A refresh of /pub: the listing command answered `reply`; when it is a 1xx, `data` follows.
CFtpScript& Refresh(CFtpScript& script, const char* command, const std::string& reply,
                    const std::string& data = {}) {
    script.DataPort().Expect("TYPE A").Send("200 ok\r\n").Expect("CWD /pub").Send("250 ok\r\n");
    script.Expect(command).Send(reply);
    if (reply[0] == '1')
        script.AcceptPortAndSend(data).Send("226 Done\r\n");
    return script;
}

// The listing command of each refresh, in order.
std::vector<std::string> ListingCommands(const std::vector<std::string>& commands) {
    std::vector<std::string> listed;
    for (const auto& command : commands)
        if (command == "MLSD" || command == "LIST")
            listed.push_back(command);
    return listed;
}

} // namespace

// Two refreshes on one connection: MLSD while the server takes it, LIST once it is refused.
TEST(MlsdScripted, ListingCommandPerRefresh) {
    const struct {
        const char* what;
        const char* features;
        std::vector<std::string> dialogue; // per refresh: "MLSD 150", "MLSD 500", "LIST 150" ...
        std::vector<std::string> names;    // per refresh, the first entry's name ("" none)
        bool refusalLogged;
    } cases[] = {
        {"MLSD offered",
         kFeatures,
         {"MLSD 150", "MLSD 150"},
         {" read me.txt", " read me.txt"},
         false},
        {"no features",
         "500 FEAT not understood\r\n",
         {"LIST 150", "LIST 150"},
         {"read me.txt", "read me.txt"},
         false},
        // An MLSD the server does not know after all: LIST now and for the connection.
        {"MLSD not understood",
         kFeatures,
         {"MLSD 500", "LIST 150", "LIST 150"},
         {"read me.txt", "read me.txt"},
         true},
        // Refused for one folder: LIST says so too, and MLSD is still used next time.
        {"MLSD refused for a folder",
         kFeatures,
         {"MLSD 550", "LIST 550", "MLSD 150"},
         {"", " read me.txt"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool utf8 = std::string(c.features).find("UTF8") != std::string::npos;
        CFtpScript script = LogInWith(c.features, utf8);
        for (std::size_t i = 0; i < c.dialogue.size(); ++i) {
            const std::string command = c.dialogue[i].substr(0, 4);
            const std::string code = c.dialogue[i].substr(5);
            const bool fallsBack = command == "MLSD" && code[0] == '5';
            Refresh(script, command.c_str(), code + " reply\r\n",
                    command == "MLSD" ? kMlsdListing : kListListing);
            if (fallsBack) { // LIST follows on a new data connection
                const std::string& next = c.dialogue[++i];
                script.DataPort().Expect("LIST").Send(next.substr(5) + " reply\r\n");
                if (next[5] == '1')
                    script.AcceptPortAndSend(kListListing).Send("226 Done\r\n");
            }
        }
        CScriptedFtpServer server(script);
        CCommsSession session;
        session.SetServer("127.0.0.1", "user", "pw", server.Port());
        for (const std::string& name : c.names) {
            CCommsSession::Listing listing = session.Refresh("/pub/");
            ASSERT_NE(listing.reply, nullptr);
            if (name.empty()) {
                EXPECT_EQ(CCommsSession::Error(listing.reply), ErrorPair(2, IDS_LIST_REFUSED));
            } else {
                EXPECT_EQ(CCommsSession::Error(listing.reply), ErrorPair(0, 0))
                    << session.LogWindow().Text();
                ASSERT_EQ(listing.entries.size(), 1u); // cdir and pdir are no entries
                EXPECT_EQ(listing.entries[0].first, name);
                EXPECT_EQ(listing.entries[0].second.size, 1234);
            }
            CCommsSession::Done(listing.reply);
        }
        EXPECT_EQ(server.Failures(), std::vector<std::string>{});
        std::vector<std::string> expected;
        for (const auto& step : c.dialogue)
            expected.push_back(step.substr(0, 4));
        EXPECT_EQ(ListingCommands(server.Commands()), expected);
        const bool logged =
            session.LogWindow().Text().find(LoadString(IDS_MLSD_REFUSED)) != std::string::npos;
        EXPECT_EQ(logged, c.refusalLogged);
        // MLSD lines are logged as LIST lines are: in the server's colour.
        if (c.dialogue[0] == "MLSD 150") {
            EXPECT_NE(session.LogWindow().Text().find("type=pdir"), std::string::npos);
        }
    }
}

// FEAT and OPTS replies that must not stop a login, and the one that does.
TEST(MlsdScripted, FeatRepliesAtLogin) {
    const struct {
        const char* what;
        CFtpScript script;
        ErrorPair error;
    } cases[] = {
        {"UTF8 refused",
         LogInWith("211-Features:\r\n UTF8\r\n211 End\r\n", false)
             .Expect("OPTS UTF8 ON")
             .Send("501 No\r\n"),
         {0, 0}},
        {"FEAT refused for now", LogInWith("450 Busy\r\n", false), {0, 0}},
        {"server leaves at FEAT",
         LogInWith("421 Bye\r\n", false).Close(),
         {3, IDS_SOCK_CONN_RESET}},
        {"connection lost at FEAT", LogInWith("", false).Close(), {3, IDS_SOCK_CONN_RESET}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CScriptedFtpServer server(c.script);
        CCommsSession session;
        session.SetServer("127.0.0.1", "user", "pw", server.Port());
        CommMessage* reply = session.Run(MsgConnect);
        ASSERT_NE(reply, nullptr);
        EXPECT_EQ(CCommsSession::Error(reply), c.error) << session.LogWindow().Text();
        CCommsSession::Done(reply);
        EXPECT_EQ(server.Failures(), std::vector<std::string>{});
    }
}
