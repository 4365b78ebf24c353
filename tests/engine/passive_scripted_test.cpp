// Passive data connections against a scripted server: EPSV, the fall-back to PASV and to active
// mode, and the replies a real server would not give on demand.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/string_table.h"
#include "tests/support/comms_session.h"
#include "tests/support/loopback.h"
#include "tests/support/scripted_ftp_server.h"

namespace {

// The name holds a space, so the check for "read me.txt" shows that the client keeps the whole
// name and does not stop at the first blank.
const char kListing[] = "-rw-r--r-- 1 0 0 1234 Jan 05 1997 read me.txt\r\n";

// The rest of a refresh of /pub once the data port is agreed.
CFtpScript& ListPub(CFtpScript& script) {
    // Appends to the caller's script and returns the reference the chain gives. The caller can
    // pass the result straight to a server, or ignore it and go on adding to the same script. The
    // data port commands must already be in the script, because the client agrees the port before
    // it sends TYPE A.
    return script.Expect("TYPE A")
        .Send("200 ok\r\n")
        .Expect("CWD /pub")
        .Send("250 ok\r\n")
        .Expect("LIST")
        .Send("150 Here it comes\r\n")
        .AcceptPortAndSend(kListing)
        .Send("226 Done\r\n");
}

// A prefix match, so "PORT" also finds "PORT 127,0,0,1,4,1" whatever its arguments are.
bool Contains(const std::vector<std::string>& commands, const std::string& prefix) {
    for (const auto& command : commands)
        if (command.starts_with(prefix))
            return true;
    return false;
}

} // namespace

// Every road to a data connection ends in the same listing.
TEST(PassiveScripted, ListingThroughEachDataPort) {
    // The placeholders {port}, {p1} and {p2} stand where the data port belongs, since the number
    // is known only while the test runs. The last row has no placeholder, because there the client
    // opens the port itself.
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> dialogue; // command, reply ("" offers)
        bool activeAtLast;
    } cases[] = {
        {"EPSV taken", {{"EPSV", "229 Entering Extended Passive Mode (|||{port}|)\r\n"}}, false},
        {"EPSV refused, PASV taken",
         {{"EPSV", "500 EPSV not understood\r\n"},
          {"PASV", "227 Entering Passive Mode (127,0,0,1,{p1},{p2}).\r\n"}},
         false},
        // A reply naming another host: the client still connects to the server it talks to.
        {"PASV naming another address",
         {{"EPSV", "502 Not implemented\r\n"},
          {"PASV", "227 Entering Passive Mode (10,9,8,7,{p1},{p2})\r\n"}},
         false},
        {"PASV without parentheses",
         {{"EPSV", "500 What?\r\n"}, {"PASV", "227 Passive 127,0,0,1,{p1},{p2}\r\n"}},
         false},
        {"both refused: active mode",
         {{"EPSV", "500 What?\r\n"}, {"PASV", "502 No passive here\r\n"}},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CFtpScript script = LoggedInScript();
        // The script has to follow the order on the wire: login, data port, then the steps of
        // ListPub.
        for (const auto& [command, reply] : c.dialogue) {
            script.Expect(command);
            // "{p" begins all three placeholders, so one search tells a reply that opens a passive
            // port from a plain refusal such as "500 What?", which goes out as it is.
            if (reply.find("{p") != std::string::npos)
                script.OfferPassive(reply);
            else
                script.Send(reply);
        }
        // The expected text stops after the address because the two port bytes vary from run to
        // run.
        if (c.activeAtLast)
            script.Expect("PORT 127,0,0,1,").Send("200 PORT ok\r\n");
        // The script must be complete here. The server comes before the session because SetServer
        // needs its port.
        CScriptedFtpServer server(ListPub(script));
        CCommsSession session;
        session.SetServer("127.0.0.1", "user", "pw", server.Port());
        CCommsSession::Listing listing = session.Refresh("/pub/");
        // Fatal, because the following lines read through the pointer.
        ASSERT_NE(listing.reply, nullptr);
        EXPECT_EQ(CCommsSession::Error(listing.reply), ErrorPair(0, 0))
            << session.LogWindow().Text();
        CCommsSession::Done(listing.reply);
        // Fatal as well, so that entries[0] is not read from an empty list.
        ASSERT_EQ(listing.entries.size(), 1u);
        EXPECT_EQ(listing.entries[0].first, "read me.txt");
        // The listing alone would not show that the client strayed from the scripted commands on
        // the way to it.
        EXPECT_EQ(server.Failures(), std::vector<std::string>{});
        // The notice about refused passive mode belongs to the last row. A refused EPSV followed
        // by a working PASV must not log it.
        const bool logged =
            session.LogWindow().Text().find(LoadString(IDS_PASSIVE_REFUSED)) != std::string::npos;
        EXPECT_EQ(logged, c.activeAtLast);
    }
}

// What the server refused once is not asked again on the same connection.
TEST(PassiveScripted, RefusalsAreRememberedForTheSession) {
    // In both rows EPSV is refused in the first refresh; they differ in what becomes of PASV.
    const struct {
        const char* what;
        const char* pasvReply; // "" : refused too, so active mode
        const char* secondCommand;
    } cases[] = {
        {"EPSV refused", "227 Entering Passive Mode (127,0,0,1,{p1},{p2})\r\n", "PASV"},
        {"both refused", "", "PORT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CFtpScript script = LoggedInScript();
        // One login followed by two refreshes. With PASV working the script expects EPSV, PASV,
        // listing, PASV, listing; with both refused it expects EPSV, PASV, PORT, listing, PORT,
        // listing.
        for (int refresh = 0; refresh < 2; ++refresh) {
            if (refresh == 0)
                script.Expect("EPSV").Send("500 What?\r\n");
            if (*c.pasvReply) {
                script.Expect("PASV").OfferPassive(c.pasvReply);
            } else {
                if (refresh == 0)
                    script.Expect("PASV").Send("500 What?\r\n");
                script.Expect("PORT").Send("200 ok\r\n");
            }
            // Called for what it appends; the returned reference is not needed.
            ListPub(script);
        }
        CScriptedFtpServer server(script);
        // One session serves both refreshes. A new one would start without the remembered
        // refusals, and would log in again where the script has a single login.
        CCommsSession session;
        session.SetServer("127.0.0.1", "user", "pw", server.Port());
        for (int refresh = 0; refresh < 2; ++refresh) {
            CCommsSession::Listing listing = session.Refresh("/pub/");
            ASSERT_NE(listing.reply, nullptr);
            EXPECT_EQ(CCommsSession::Error(listing.reply), ErrorPair(0, 0))
                << session.LogWindow().Text();
            CCommsSession::Done(listing.reply);
        }
        EXPECT_EQ(server.Failures(), std::vector<std::string>{});
        const auto commands = server.Commands();
        // A refresh ends with the data port command, TYPE A, CWD and LIST, so the fourth command
        // from the end shows how the second refresh asked for its port.
        EXPECT_EQ(commands[commands.size() - 4].substr(0, 4), c.secondCommand);
    }
}

// Passive set-ups that fail: the request ends with the error, and active mode is not tried
// (only two 5xx refusals mean the server has no passive mode).
TEST(PassiveScripted, FailedSetUps) {
    // Found at run time and written into the 229 reply of the last row, so that the reply is well
    // formed and the connection itself is what fails.
    const std::string closedPort = std::to_string(ClosedLoopbackPort());
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> dialogue;
        // Refusals and unusable replies share ErrorRefused with 2047. A failed connection is a
        // local error instead: 3061 is the id that ECONNREFUSED maps to in the socket error test.
        ErrorPair error;
        // The text the user sees, without the reply code: "425 Cannot open now" leaves "Cannot
        // open now". With nullptr the text is not checked, as the failure did not come from a
        // reply.
        const char* serverReply;
    } cases[] = {
        {"EPSV refused for now",
         {{"EPSV", "425 Cannot open now\r\n"}},
         {ErrorRefused, 2047},
         "Cannot open now\r\n"},
        {"EPSV reply without a port",
         {{"EPSV", "229 Extended mode\r\n"}},
         {ErrorRefused, 2047},
         "Extended mode\r\n"},
        {"EPSV port out of range",
         {{"EPSV", "229 Extended (|||70000|)\r\n"}},
         {ErrorRefused, 2047},
         "Extended (|||70000|)\r\n"},
        {"PASV refused with a 4xx",
         {{"EPSV", "500 What?\r\n"}, {"PASV", "450 Not now\r\n"}},
         {ErrorRefused, 2047},
         "Not now\r\n"},
        {"PASV reply without numbers",
         {{"EPSV", "500 What?\r\n"}, {"PASV", "227 Passive (a,b,c,d,e,f)\r\n"}},
         {ErrorRefused, 2047},
         "Passive (a,b,c,d,e,f)\r\n"},
        {"nobody on the port named",
         {{"EPSV", "229 Extended (|||" + closedPort + "|)\r\n"}},
         {ErrorLocal, 3061},
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CFtpScript script = LoggedInScript();
        // These replies have no placeholders, so Send is enough. The script ends with the reply
        // that makes the set-up fail.
        for (const auto& [command, reply] : c.dialogue)
            script.Expect(command).Send(reply);
        CScriptedFtpServer server(script);
        CCommsSession session;
        session.SetServer("127.0.0.1", "user", "pw", server.Port());
        CCommsSession::Listing listing = session.Refresh("/pub/");
        ASSERT_NE(listing.reply, nullptr);
        EXPECT_EQ(CCommsSession::Error(listing.reply), c.error) << session.LogWindow().Text();
        if (c.serverReply) {
            EXPECT_EQ(listing.reply->GetText(ItemServerReply), c.serverReply);
        }
        CCommsSession::Done(listing.reply);
        const auto commands = server.Commands();
        // No PORT means no fall-back to active mode, and no LIST means the client gave up before
        // asking for data.
        EXPECT_FALSE(Contains(commands, "PORT"));
        EXPECT_FALSE(Contains(commands, "LIST"));
    }
}

// Active mode chosen: no passive command is sent.
TEST(PassiveScripted, ActiveModeSendsPortAtOnce) {
    CFtpScript script = LoggedInScript();
    // Follows the login directly, so an EPSV or PASV sent first would not match the script.
    script.Expect("PORT 127,0,0,1,").Send("200 PORT ok\r\n");
    CScriptedFtpServer server(ListPub(script));
    CCommsSession session;
    // The other tests here leave out the mode and start with EPSV; this argument makes the client
    // start with PORT.
    session.SetServer("127.0.0.1", "user", "pw", server.Port(), DataMode::Active);
    CCommsSession::Listing listing = session.Refresh("/pub/");
    ASSERT_NE(listing.reply, nullptr);
    EXPECT_EQ(CCommsSession::Error(listing.reply), ErrorPair(0, 0)) << session.LogWindow().Text();
    CCommsSession::Done(listing.reply);
    EXPECT_EQ(server.Failures(), std::vector<std::string>{});
}
