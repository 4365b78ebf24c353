/*
 * Checks how the choices made for one server are kept in a profile. A key is built from user, host
 * and port, and save, load, lookup and removal all work under that key, with the caller's defaults
 * standing in for values that are absent or out of range. Each test that stores anything has an
 * in-memory profile of its own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sitemap/server_choices.h"
#include "tests/support/memory_profile.h"

namespace {

// The colons of an IPv6 address would run into the port, so "::1" gains brackets, while a host
// that already has them is left as it is. An @ in the user name is not escaped.
TEST(ServerChoicesKey, IsUserAtHostColonPort) {
    const struct {
        const char* user;
        const char* host;
        std::uint32_t port;
        const char* key;
    } cases[] = {
        {"anonymous", "ftp.example.org", 21, "anonymous@ftp.example.org:21"},
        {"me", "127.0.0.1", 2121, "me@127.0.0.1:2121"},
        {"me", "::1", 21, "me@[::1]:21"},
        {"me", "[2001:db8::1]", 990, "me@[2001:db8::1]:990"},
        {"a@b", "host", 21, "a@b@host:21"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ServerChoicesKey(c.user, c.host, c.port), c.key) << c.user << " " << c.host;
}

TEST(ServerChoices, NothingStoredGivesTheDefaults) {
    CMemoryProfile profile;
    ServerChoices defaults;
    defaults.dataMode = DataMode::Active;
    EXPECT_FALSE(HasServerChoices(profile, "u@h:21"));
    EXPECT_EQ(LoadServerChoices(profile, "u@h:21", defaults), defaults);
}

TEST(ServerChoices, SavedChoicesComeBackUnderTheirKeyOnly) {
    CMemoryProfile profile;
    ServerChoices choices{DataMode::Active, TlsMode::Require, "AB:CD"};
    SaveServerChoices(profile, "u@h:21", choices);
    EXPECT_TRUE(HasServerChoices(profile, "u@h:21"));
    EXPECT_EQ(LoadServerChoices(profile, "u@h:21", {}), choices);
    EXPECT_FALSE(HasServerChoices(profile, "u@h:2121"));

    choices.acceptedCertificate.clear();
    // The second save must also wipe the stored "AB:CD"; an empty certificate that was merely
    // skipped would let the old one come back here.
    SaveServerChoices(profile, "u@h:21", choices);
    EXPECT_EQ(LoadServerChoices(profile, "u@h:21", {}), choices);

    RemoveServerChoices(profile, "u@h:21");
    EXPECT_FALSE(HasServerChoices(profile, "u@h:21"));
}

// A slash in a user name must not make a profile group: the value stays under its own key and
// cannot be reached through another one.
TEST(ServerChoices, SlashesAndPercentsInTheKeyAreEscaped) {
    CMemoryProfile profile;
    SaveServerChoices(profile, "a/b%2F@h:21", {DataMode::Active, TlsMode::Plain, {}});
    for (const auto& [name, value] : profile.values)
        EXPECT_EQ(name.find("a/b"), std::string::npos) << name;
    // With only the slash escaped, as %2F, both keys would come out as a%2Fb%2F@h:21; escaping the
    // percent sign too keeps them apart.
    EXPECT_FALSE(HasServerChoices(profile, "a/b/@h:21"));
    EXPECT_EQ(LoadServerChoices(profile, "a/b%2F@h:21", {}).tls, TlsMode::Plain);
}

TEST(ServerChoices, OutOfRangeValuesTakeTheDefaults) {
    CMemoryProfile profile;
    // The numbers go in past the save, under the names the load reads; under other names the
    // defaults would come back without a range check.
    profile.SetNumber("Server Choices/u@h:21/Data Mode", 7);
    profile.SetNumber("Server Choices/u@h:21/TLS", -3);
    EXPECT_EQ(LoadServerChoices(profile, "u@h:21", {}), ServerChoices{});
}

} // namespace

namespace {

TEST(ServerChoices, TheProtocolIsKeptAndFtpIsNotWritten) {
    CMemoryProfile profile;
    ServerChoices choices;
    choices.protocol = ServerProtocol::Sftp;
    SaveServerChoices(profile, "u@h:22", choices);
    EXPECT_EQ(LoadServerChoices(profile, "u@h:22", {}).protocol, ServerProtocol::Sftp);

    // Back to FTP: the profile holds what it held before the protocol was a choice.
    CMemoryProfile before;
    SaveServerChoices(before, "u@h:22", ServerChoices{});
    choices.protocol = ServerProtocol::Ftp;
    SaveServerChoices(profile, "u@h:22", choices);
    std::vector<std::string> names, namesBefore;
    for (const auto& [name, value] : profile.values)
        names.push_back(name);
    for (const auto& [name, value] : before.values)
        namesBefore.push_back(name);
    // Only names are compared: a protocol entry left over from the Sftp save would be one name too
    // many.
    EXPECT_EQ(names, namesBefore);

    RemoveServerChoices(profile, "u@h:22");
    EXPECT_FALSE(HasServerChoices(profile, "u@h:22"));
}

} // namespace
