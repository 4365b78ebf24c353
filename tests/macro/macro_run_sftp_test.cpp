// A macro that works on an FTP server and then an SFTP one: the steps act on the document, so
// the SFTP server's steps replay as the FTP server's do.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "tests/macro/macro_run_fixture.h"
#include "tests/support/ftp_test_servers.h"
#include "tests/support/sshd_server.h"

namespace {

// Two server files are made first, one from a live FTP connection and one from a live SFTP
// connection. The macro then opens them in turn on the same document and fetches a file from each.
// Both servers have to be available, or the test is skipped.
TEST(MacroRunSftp, AMacroMixesAnFtpAndAnSftpServer) {
    if (const std::string why = CSshdServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    if (const std::string why = CVsftpdServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    CVsftpdServer ftp;
    ftp.PutFile("/pub/from-ftp.txt", "over FTP\n");
    CSshdServer sftp;
    sftp.PutFile("site/from-sftp.bin", std::string(200000, 's'));

    CTempDir dir;
    std::filesystem::create_directories(dir.Path() / "dot-ssh");
    // An entry for a port other than 22 is written as [host]:port in known_hosts. With the
    // server's key on record, the host is already known when the session connects. The temporary
    // stream closes at the end of the statement, so the file is complete before the session is
    // made.
    std::ofstream(dir.Path() / "dot-ssh" / "known_hosts")
        << "[127.0.0.1]:" << sftp.Port() << " " << sftp.HostKeyLine() << "\n";
    CCommsSession::SftpFiles files;
    // Nothing is written to this file beforehand, so the entry for the server can come only from
    // the one in sshFolder.
    files.knownHosts = dir.File("own/known_hosts");
    files.sshFolder = (dir.Path() / "dot-ssh").string();
    files.keyFiles = {sftp.ClientKey().string()};
    CMacroPlayer player;
    CDocumentSession session(files, true, &player);
    CnavloDoc& doc = *session.doc;

    // The two server files, each saved from its own connection.
    session.UseServerPort(ftp.Port());
    session.host.newServerAnswers.push_back({"127.0.0.1", ftp.User(), "me@example.org", "/pub"});
    ASSERT_TRUE(doc.OnNewDocument());
    ASSERT_TRUE(session.PumpUntilIdle());
    ASSERT_NE(doc.GetServer(), nullptr) << session.host.MessageTexts();
    ASSERT_NE(doc.GetServer()->FindFileByPath("/pub/from-ftp.txt"), nullptr);
    // F.svr has to be saved now, because the connection below replaces the FTP server in the same
    // document.
    ASSERT_TRUE(doc.SaveTo(session.Scratch("F.svr")));

    // The SFTP server is addressed by real paths of the disk, so the folder is absolute. Its
    // leading slash separates it from the port in the URL, and the slash added at the end marks it
    // as a folder.
    const std::string folder = sftp.PathOf("site").string() + "/";
    ASSERT_TRUE(doc.ConnectToUrl("sftp://" + sftp.User() +
                                 "@127.0.0.1:" + std::to_string(sftp.Port()) + folder));
    ASSERT_TRUE(session.PumpUntilIdle());
    ASSERT_NE(doc.GetServer(), nullptr) << session.host.MessageTexts();
    ASSERT_NE(doc.GetServer()->FindFileByPath(folder + "from-sftp.bin"), nullptr);
    ASSERT_TRUE(doc.SaveTo(session.Scratch("S.svr")));

    CMacro macro("Both");
    // The document is still on the SFTP server when the run begins, so the macro changes protocol
    // twice: to FTP here and back to SFTP at the third step.
    AddStep<CMS_StartServer>(macro, {{IDS_PROP_SERVER, session.Scratch("F.svr")}});
    AddStep<CMS_RetrieveFile>(macro, {{IDS_PROP_FILE_PATH, "/pub/from-ftp.txt"},
                                      {IDS_PROP_RETRIEVE_AS, session.Scratch("ftp.txt")},
                                      {IDS_PROP_TRANSFER_TYPE, "I"},
                                      {IDS_PROP_RESTART_ATTEMPTS, "3"}});
    AddStep<CMS_StartServer>(macro, {{IDS_PROP_SERVER, session.Scratch("S.svr")}});
    AddStep<CMS_RefreshFolder>(macro,
                               {{IDS_PROP_REFRESH_FOLDER, folder}, {IDS_PROP_REFRESH_DEPTH, "1"}});
    AddStep<CMS_RetrieveFile>(macro, {{IDS_PROP_FILE_PATH, folder + "from-sftp.bin"},
                                      {IDS_PROP_RETRIEVE_AS, session.Scratch("sftp.bin")},
                                      {IDS_PROP_TRANSFER_TYPE, "I"},
                                      {IDS_PROP_RESTART_ATTEMPTS, "3"}});
    CRunRecorder recorder(macro);
    // The folder for the log is created before the run, as the fixture for FTP servers does in its
    // SetUp.
    std::filesystem::create_directory(session.Scratch("logs"));
    const MacroRunResult result =
        RunMacro(macro, doc, player, session.Scratch("logs"), [&](CMacroRunWorker& worker) {
            worker.SetListener(&recorder);
            return DriveRun(session, worker);
        });
    ASSERT_TRUE(result.started) << result.errorText;
    EXPECT_FALSE(result.anyStepFailed) << ReadText(result.logPath);
    EXPECT_EQ(ReadText(session.Scratch("ftp.txt")), "over FTP\n");
    EXPECT_EQ(ReadText(session.Scratch("sftp.bin")), std::string(200000, 's'));
    // The run leaves the document on the server of its last start-server step.
    EXPECT_EQ(doc.Protocol(), ServerProtocol::Sftp);
}

} // namespace
