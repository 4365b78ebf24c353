#include "tests/support/sshd_server.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

// OpenSSH's own sftp client logs in with the server's client key and reads a file back, so a
// fault in the server set-up shows here rather than in the engine's tests.
TEST(SshdServer, ServesSftpToOpenSshClient) {
    if (auto why = CSshdServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    CSshdServer server;
    server.PutFile("pub/hello.txt", "hello\n");
    CTempDir local;
    const std::string batch = local.File("batch");
    {
        std::FILE* file = std::fopen(batch.c_str(), "w");
        std::fputs(("get pub/hello.txt " + local.File("got") + "\n").c_str(), file);
        std::fclose(file);
    }
    std::string output;
    const int status = RunProgram(
        {"/usr/bin/sftp", "-b", batch, "-P", std::to_string(server.Port()), "-i",
         server.ClientKey().string(), "-o", "BatchMode=yes", "-o", "StrictHostKeyChecking=no", "-o",
         "UserKnownHostsFile=/dev/null", "-o", "IdentitiesOnly=yes", server.User() + "@127.0.0.1"},
        &output);
    ASSERT_EQ(status, 0) << output << server.Log();
    std::FILE* got = std::fopen(local.File("got").c_str(), "r");
    ASSERT_NE(got, nullptr);
    char text[16] = {};
    std::fread(text, 1, sizeof text - 1, got);
    std::fclose(got);
    EXPECT_STREQ(text, "hello\n");
}
