#include <gtest/gtest.h>

#include <cstdlib>

#include "common/string_ids.h"
#include "platform/qt/keychain_credential_store.h"
#include "sitemap/message_host.h"
#include "sitemap/server_document_file.h"
#include "sitemap/server_file.h"
#include "tests/support/recording_message_host.h"
#include "tests/support/temp_dir.h"

// These run against the real secret service: scripts/with-keyring.sh starts a private one.
// The same binary runs a second time with no D-Bus session at all (see tests/CMakeLists.txt),
// where every call must fail clearly instead.

namespace {

bool StoreExpected() {
    return std::getenv("OSTRELLO_EXPECT_NO_STORE") == nullptr;
}

TEST(KeychainStore, WriteReadRemove) {
    if (!StoreExpected())
        GTEST_SKIP() << "no credential store in this run";
    CKeychainCredentialStore store(QStringLiteral("Ostrello FTP tests"));
    const std::string key = "ftp://tester@127.0.0.1";
    ASSERT_TRUE(store.Write(key, "pässword with spaces").ok());
    std::string secret;
    ASSERT_TRUE(store.Read(key, secret).ok());
    EXPECT_EQ(secret, "pässword with spaces");
    ASSERT_TRUE(store.Write(key, "changed").ok());
    ASSERT_TRUE(store.Read(key, secret).ok());
    EXPECT_EQ(secret, "changed");
    EXPECT_TRUE(store.Remove(key).ok());
    EXPECT_EQ(store.Read(key, secret).status, ICredentialStore::Status::NotFound);
    EXPECT_TRUE(store.Remove(key).ok()); // removing what is not there is fine
}

TEST(KeychainStore, ServerFilePasswordRoundTrip) {
    if (!StoreExpected())
        GTEST_SKIP() << "no credential store in this run";
    CTempDir dir;
    CKeychainCredentialStore store(QStringLiteral("Ostrello FTP tests"));
    CFTP_Server server;
    server.Settings().address = "ftp.example.org";
    server.Settings().userName = "keyuser";
    server.Settings().password = "from-the-keyring";
    const ServerFileResult written = WriteServerFile(server, dir.File("k.svr"), &store);
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(written.password, ServerFileResult::Password::Ok) << written.detail;
    ServerFileResult read;
    auto back = ReadServerFile(dir.File("k.svr"), &store, read);
    ASSERT_TRUE(back);
    EXPECT_EQ(read.password, ServerFileResult::Password::Ok);
    EXPECT_EQ(back->Settings().password, "from-the-keyring");
    store.Remove(ServerCredentialKey("ftp.example.org", "keyuser"));
}

// A server saved without a password (an anonymous login) has nothing in the store: opening it
// is no error and warns of nothing, whether the store answers or cannot be reached at all.
TEST(KeychainStore, AnonymousServerOpensWithoutAWarning) {
    CTempDir dir;
    CKeychainCredentialStore store(QStringLiteral("Ostrello FTP tests (never written)"));
    CFTP_Server server;
    server.Settings().address = "ftp.example.org";
    server.Settings().userName = "anonymous";
    CRecordingMessageHost host;
    ASSERT_TRUE(SaveServerDocument(server, dir.File("anon.svr"), &store, host));
    const auto back = LoadServerDocument(dir.File("anon.svr"), &store, host);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Settings().password, "");
    EXPECT_TRUE(host.shown.empty()) << host.shown.front();
}

TEST(KeychainStore, NoStoreGivesAClearError) {
    if (StoreExpected())
        GTEST_SKIP() << "a credential store is running";
    CTempDir dir;
    CKeychainCredentialStore store;
    const auto outcome = store.Write("ftp://x@y", "secret");
    EXPECT_EQ(outcome.status, ICredentialStore::Status::Unavailable);
    EXPECT_FALSE(outcome.error.empty());
    std::string secret;
    EXPECT_EQ(store.Read("ftp://x@y", secret).status, ICredentialStore::Status::Unavailable);

    CFTP_Server server;
    server.Settings().address = "y";
    server.Settings().userName = "x";
    server.Settings().password = "secret";
    const ServerFileResult written = WriteServerFile(server, dir.File("n.svr"), &store);
    EXPECT_TRUE(written.ok());
    EXPECT_EQ(written.password, ServerFileResult::Password::NotStored);
    ServerFileResult read;
    auto back = ReadServerFile(dir.File("n.svr"), &store, read);
    ASSERT_TRUE(back);
    EXPECT_EQ(read.password, ServerFileResult::Password::NotLoaded);
    EXPECT_EQ(back->Settings().password, "");
}

} // namespace
