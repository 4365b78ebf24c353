#include "engine/sftp/known_hosts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/sftp/key_file.h"
#include "engine/sftp/ssh_key_text.h"
#include "tests/support/sshd_server.h"
#include "tests/support/temp_dir.h"

namespace {

std::string ReadAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteAll(const std::string& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// A key made by ssh-keygen: its public line's type and base64 fields and the blob.
struct TestKey {
    std::string type;
    std::string base64;
    std::string blob;
    std::string publicFile;
};

TestKey MakeKey(const CTempDir& dir, const std::string& name, const std::string& type) {
    const std::string file = dir.File(name);
    std::string output;
    if (RunProgram({"/usr/bin/ssh-keygen", "-q", "-t", type, "-N", "", "-f", file}, &output) != 0)
        throw std::runtime_error("ssh-keygen: " + output);
    std::istringstream line(ReadAll(file + ".pub"));
    TestKey key;
    line >> key.type >> key.base64;
    key.blob = Base64Decode(key.base64).value();
    key.publicFile = file + ".pub";
    return key;
}

class KnownHostsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!CSshdServer::Unavailable().empty())
            return;
        s_dir = new CTempDir;
        s_a = new TestKey(MakeKey(*s_dir, "a", "ed25519"));
        s_b = new TestKey(MakeKey(*s_dir, "b", "ed25519"));
        s_c = new TestKey(MakeKey(*s_dir, "c", "ecdsa"));
    }
    static void TearDownTestSuite() {
        delete s_a;
        delete s_b;
        delete s_c;
        delete s_dir;
    }
    void SetUp() override {
        if (auto why = CSshdServer::Unavailable(); !why.empty())
            GTEST_SKIP() << why;
    }
    static std::string Line(const std::string& hosts, const TestKey& key) {
        return hosts + " " + key.type + " " + key.base64 + " a comment\n";
    }

    static CTempDir* s_dir;
    static TestKey* s_a;
    static TestKey* s_b;
    static TestKey* s_c;
    CTempDir m_files;
};
CTempDir* KnownHostsTest::s_dir = nullptr;
TestKey* KnownHostsTest::s_a = nullptr;
TestKey* KnownHostsTest::s_b = nullptr;
TestKey* KnownHostsTest::s_c = nullptr;

const char* StatusName(HostKeyStatus status) {
    switch (status) {
    case HostKeyStatus::Known:
        return "known";
    case HostKeyStatus::Unknown:
        return "unknown";
    case HostKeyStatus::Changed:
        return "changed";
    case HostKeyStatus::Revoked:
        return "revoked";
    }
    return "?";
}

} // namespace

// The server's key is always A; each case is the file's lines, the port asked for and the
// answer expected.
TEST_F(KnownHostsTest, PlainLinesTable) {
    const TestKey& a = *s_a;
    const TestKey& b = *s_b;
    const TestKey& c = *s_c;
    struct Case {
        const char* name;
        std::string lines;
        std::uint16_t port;
        HostKeyStatus expected;
    };
    const std::vector<Case> cases = {
        {"Empty", "", 22, HostKeyStatus::Unknown},
        {"Exact", Line("example.org", a), 22, HostKeyStatus::Known},
        {"PlainNameIsPort22Only", Line("example.org", a), 2222, HostKeyStatus::Unknown},
        {"BracketedPort", Line("[example.org]:2222", a), 2222, HostKeyStatus::Known},
        {"BracketedPortNot22", Line("[example.org]:2222", a), 22, HostKeyStatus::Unknown},
        {"OtherKeySameType", Line("example.org", b), 22, HostKeyStatus::Changed},
        {"OtherKeySameTypeOnPort", Line("[example.org]:2222", b), 2222, HostKeyStatus::Changed},
        {"OnlyOtherType", Line("example.org", c), 22, HostKeyStatus::Unknown},
        {"OtherHostOnly", Line("example.net", b), 22, HostKeyStatus::Unknown},
        {"CommaList", Line("example.net,example.org,192.0.2.1", a), 22, HostKeyStatus::Known},
        {"Wildcard", Line("*.org", a), 22, HostKeyStatus::Known},
        {"QuestionMark", Line("exampl?.org", a), 22, HostKeyStatus::Known},
        {"WildcardPort", Line("[*.org]:2222", a), 2222, HostKeyStatus::Known},
        {"Negated", Line("!example.org,*.org", a), 22, HostKeyStatus::Unknown},
        {"NegatedChangedIsNotChanged", Line("!example.org,*.org", b), 22, HostKeyStatus::Unknown},
        {"UpperCaseField", Line("EXAMPLE.Org", a), 22, HostKeyStatus::Known},
        {"ExactBeatsChanged", Line("example.org", b) + Line("example.org", a), 22,
         HostKeyStatus::Known},
        {"Revoked", Line("example.org", a) + "@revoked " + Line("*", a), 22,
         HostKeyStatus::Revoked},
        {"RevokedOtherKey", "@revoked " + Line("*", b) + Line("example.org", a), 22,
         HostKeyStatus::Known},
        {"CertAuthorityIsNoHostKey", "@cert-authority " + Line("*.org", a), 22,
         HostKeyStatus::Unknown},
        {"CertAuthorityIsNoChange", "@cert-authority " + Line("*.org", b), 22,
         HostKeyStatus::Unknown},
        {"UnknownMarkerSkipped", "@future " + Line("example.org", a), 22, HostKeyStatus::Unknown},
        {"CommentsBlanksAndJunk",
         "# a comment\n\n   \nexample.org\nexample.org ssh-ed25519 !!notbase64!!\r\n" +
             Line("example.org", a),
         22, HostKeyStatus::Known},
        {"CrLf", "example.org " + a.type + " " + a.base64 + "\r\n", 22, HostKeyStatus::Known},
        {"NoComment", "example.org " + a.type + " " + a.base64, 22, HostKeyStatus::Known},
        {"TabsBetweenFields", "example.org\t" + a.type + "\t" + a.base64 + "\n", 22,
         HostKeyStatus::Known},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string file = m_files.File("known_hosts");
        WriteAll(file, test.lines);
        const HostKeyCheck check = CheckHostKey({file}, "example.org", test.port, a.blob);
        EXPECT_STREQ(StatusName(check.status), StatusName(test.expected));
        if (test.expected == HostKeyStatus::Changed) {
            EXPECT_EQ(check.oldFingerprint, Sha256Fingerprint(b.blob));
            EXPECT_EQ(check.file, file);
            EXPECT_EQ(check.line, 1);
        }
    }
}

// Hashed lines as OpenSSH's own `ssh-keygen -H` writes them.
TEST_F(KnownHostsTest, HashedLinesFromSshKeygen) {
    const std::string file = m_files.File("known_hosts");
    WriteAll(file, Line("example.org", *s_a) + Line("[example.org]:2222", *s_b));
    std::string output;
    ASSERT_EQ(RunProgram({"/usr/bin/ssh-keygen", "-q", "-H", "-f", file}, &output), 0) << output;
    const std::string hashed = ReadAll(file);
    ASSERT_EQ(hashed.find("example.org"), std::string::npos) << hashed;
    ASSERT_TRUE(hashed.starts_with("|1|")) << hashed;

    EXPECT_EQ(CheckHostKey({file}, "example.org", 22, s_a->blob).status, HostKeyStatus::Known);
    EXPECT_EQ(CheckHostKey({file}, "Example.ORG", 22, s_a->blob).status, HostKeyStatus::Known);
    EXPECT_EQ(CheckHostKey({file}, "example.org", 2222, s_b->blob).status, HostKeyStatus::Known);
    EXPECT_EQ(CheckHostKey({file}, "example.net", 22, s_a->blob).status, HostKeyStatus::Unknown);
    const HostKeyCheck changed = CheckHostKey({file}, "example.org", 2222, s_a->blob);
    EXPECT_EQ(changed.status, HostKeyStatus::Changed);
    EXPECT_EQ(changed.oldFingerprint, Sha256Fingerprint(s_b->blob));
    EXPECT_EQ(changed.line, 2);
}

// The user's file is read first, then the program's; a missing file is empty, and a key known
// in either is known.
TEST_F(KnownHostsTest, SeveralFiles) {
    const std::string user = m_files.File("user_known_hosts");
    const std::string own = m_files.File("own_known_hosts");
    const std::string missing = m_files.File("missing");
    WriteAll(user, Line("example.org", *s_b));
    WriteAll(own, Line("example.org", *s_a));
    EXPECT_EQ(CheckHostKey({missing, user, own}, "example.org", 22, s_a->blob).status,
              HostKeyStatus::Known);
    const HostKeyCheck changed = CheckHostKey({missing, user}, "example.org", 22, s_a->blob);
    EXPECT_EQ(changed.status, HostKeyStatus::Changed);
    EXPECT_EQ(changed.file, user);
}

TEST_F(KnownHostsTest, AddedKeyIsKnownHereAndToOpenSsh) {
    const std::string file = (m_files.Path() / "new folder" / "known_hosts").string();
    std::string why;
    ASSERT_TRUE(AddKnownHost(file, "Example.org", 2222, s_a->blob, why)) << why;
    EXPECT_EQ(CheckHostKey({file}, "example.org", 2222, s_a->blob).status, HostKeyStatus::Known);
    EXPECT_EQ(CheckHostKey({file}, "example.org", 22, s_a->blob).status, HostKeyStatus::Unknown);
    // An earlier line without its line end is kept whole.
    WriteAll(file, ReadAll(file) +
                       Line("example.net", *s_b).substr(0, Line("example.net", *s_b).size() - 1));
    ASSERT_TRUE(AddKnownHost(file, "example.org", 22, s_c->blob, why)) << why;
    EXPECT_EQ(CheckHostKey({file}, "example.net", 22, s_b->blob).status, HostKeyStatus::Known);
    EXPECT_EQ(CheckHostKey({file}, "example.org", 22, s_c->blob).status, HostKeyStatus::Known);
    EXPECT_EQ(CheckHostKey({file}, "example.org", 2222, s_a->blob).status, HostKeyStatus::Known);

    std::string output;
    EXPECT_EQ(RunProgram({"/usr/bin/ssh-keygen", "-F", "[example.org]:2222", "-f", file}, &output),
              0)
        << output;
    EXPECT_NE(output.find(s_a->base64), std::string::npos) << output;
    EXPECT_EQ(RunProgram({"/usr/bin/ssh-keygen", "-F", "example.org", "-f", file}, &output), 0);
    EXPECT_NE(output.find(s_c->base64), std::string::npos) << output;
    // Nothing but the file itself is left in its folder.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(file).parent_path()))
        ++entries;
    EXPECT_EQ(entries, 1);
}

TEST_F(KnownHostsTest, AddFailsInAFolderThatCannotBeMade) {
    const std::string blocker = m_files.File("plain file");
    WriteAll(blocker, "x");
    std::string why;
    EXPECT_FALSE(AddKnownHost(blocker + "/known_hosts", "example.org", 22, s_a->blob, why));
    EXPECT_FALSE(why.empty());
}

TEST_F(KnownHostsTest, FingerprintAsSshKeygenPrintsIt) {
    for (const TestKey* key : {s_a, s_c}) {
        std::string output;
        ASSERT_EQ(RunProgram({"/usr/bin/ssh-keygen", "-l", "-E", "sha256", "-f", key->publicFile},
                             &output),
                  0)
            << output;
        std::istringstream fields(output);
        std::string bits, fingerprint;
        fields >> bits >> fingerprint;
        EXPECT_EQ(Sha256Fingerprint(key->blob), fingerprint);
        EXPECT_EQ(KeyBlobType(key->blob), key->type);
    }
}

TEST(SshKeyText, Base64) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
        {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string("\0\xff\x10", 3), "AP8Q"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(Base64Encode(bytes), text);
        EXPECT_EQ(Base64Decode(text), bytes);
    }
    EXPECT_EQ(Base64Decode("Zm8"), "fo"); // padding left off, as fingerprints are written
    EXPECT_FALSE(Base64Decode("Zm9v Yg=="));
    EXPECT_FALSE(Base64Decode("Z"));
    EXPECT_FALSE(Base64Decode("Zm$v"));
    EXPECT_EQ(KeyBlobType(std::string("\0\0\0\x09", 4)), "");
}

TEST_F(KnownHostsTest, KeyTypesOnRecordForAHost) {
    const std::string file = m_files.File("known_hosts");
    WriteAll(file, Line("example.net", *s_a) + Line("example.org", *s_c) + "@revoked " +
                       Line("example.org", *s_b) + "@cert-authority " + Line("*", *s_a) +
                       Line("*.org", *s_b) + Line("example.org", *s_c));
    EXPECT_EQ(KnownHostKeyTypes({file}, "example.org", 22),
              (std::vector<std::string>{s_c->type, s_b->type}));
    EXPECT_TRUE(KnownHostKeyTypes({file}, "example.org", 2222).empty());
}

// Whether a key file needs its passphrase, for keys as ssh-keygen writes them.
TEST_F(KnownHostsTest, ProtectedKeyFiles) {
    struct Case {
        const char* name;
        std::vector<std::string> options; // after ssh-keygen -q -f FILE
        bool isProtected;
    };
    const std::vector<Case> cases = {
        {"OpenSshPlain", {"-t", "ed25519", "-N", ""}, false},
        {"OpenSshWithPassphrase", {"-t", "ed25519", "-N", "secret"}, true},
        {"EcdsaWithPassphrase", {"-t", "ecdsa", "-N", "secret"}, true},
        {"PemPlain", {"-t", "rsa", "-b", "2048", "-m", "PEM", "-N", ""}, false},
        {"PemWithPassphrase", {"-t", "rsa", "-b", "2048", "-m", "PEM", "-N", "secret"}, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string file = m_files.File(test.name);
        std::vector<std::string> argv = {"/usr/bin/ssh-keygen", "-q", "-f", file};
        argv.insert(argv.end(), test.options.begin(), test.options.end());
        std::string output;
        ASSERT_EQ(RunProgram(argv, &output), 0) << output;
        EXPECT_EQ(IsKeyFileProtected(file), test.isProtected);
    }
    EXPECT_FALSE(IsKeyFileProtected(m_files.File("missing")));
    WriteAll(m_files.File("junk"), "-----BEGIN OPENSSH PRIVATE KEY-----\n!!\n");
    EXPECT_FALSE(IsKeyFileProtected(m_files.File("junk")));
}
