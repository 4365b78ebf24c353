#include <poll.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/sftp/sftp_transfer.h"
#include "tests/engine/sftp/sftp_fixture.h"

namespace {

// A piece of work as a comms loop holds it: its socket and its next step.
struct Work {
    int fd;
    std::function<SftpStep()> step;
    SftpStep last{SftpStatus::Continue, 0};
};

// Steps every piece of work with one poll() over all of their sockets until each is done;
// `afterRound` runs after every round. False when one failed or nothing moved for 20 s.
bool DriveTogether(std::vector<Work>& work, const std::function<void()>& afterRound) {
    for (;;) {
        std::vector<pollfd> waits;
        std::vector<Work*> waiting;
        bool anyReady = false;
        for (auto& item : work) {
            if (item.last.status == SftpStatus::Done)
                continue;
            if (item.last.status == SftpStatus::Failed || item.last.status == SftpStatus::Question)
                return false;
            const bool ready = item.last.status == SftpStatus::Continue;
            anyReady = anyReady || ready;
            waits.push_back({item.fd, ready ? short(0) : item.last.events, 0});
            waiting.push_back(&item);
        }
        if (waits.empty())
            return true;
        if (::poll(waits.data(), waits.size(), anyReady ? 0 : 20000) < (anyReady ? 0 : 1))
            return false;
        for (std::size_t i = 0; i < waits.size(); ++i)
            if (waits[i].revents != 0 || waiting[i]->last.status == SftpStatus::Continue)
                waiting[i]->last = waiting[i]->step();
        afterRound();
    }
}

} // namespace

// Two sessions log in and then each retrieve tens of MiB side by side on one thread, with a
// single poll() over both sockets: no step ever waits, and a transfer that could go on says
// Continue instead, so neither holds the other up. The files are large enough that one cannot
// end before the other's first bytes come, even on a slow machine or under a sanitizer.
TEST_F(SftpServerTest, OnePollLoopDrivesTwoSessions) {
    CSshdServer& server = Server();
    const std::vector<std::string> files = {PatternBytes(24 * 1024 * 1024 + 11, 7),
                                            PatternBytes(28 * 1024 * 1024 + 5, 9)};
    std::vector<std::unique_ptr<CSftpConnection>> connections;
    std::vector<std::string> received(files.size());
    std::vector<std::unique_ptr<CSftpRetrieve>> retrieves;
    std::vector<Work> logins;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string name = "loop/file" + std::to_string(i);
        server.PutFile(name, files[i]);
        connections.push_back(Open(Options()));
        CSftpConnection* connection = connections.back().get();
        logins.push_back({connection->Socket(), [connection] { return connection->Login(); }});
        retrieves.push_back(std::make_unique<CSftpRetrieve>(server.PathOf(name).string(), 0,
                                                            [&received, i](std::string_view bytes) {
                                                                received[i].append(bytes);
                                                                return true;
                                                            }));
    }
    ASSERT_TRUE(DriveTogether(logins, [] {}))
        << connections[0]->Error().text << connections[1]->Error().text << Log();

    std::vector<Work> transfers;
    for (std::size_t i = 0; i < files.size(); ++i) {
        CSftpConnection* connection = connections[i].get();
        CSftpRetrieve* retrieve = retrieves[i].get();
        transfers.push_back(
            {connection->Socket(), [connection, retrieve] { return retrieve->Step(*connection); }});
    }
    bool interleaved = false; // both had bytes while neither had all of them
    ASSERT_TRUE(DriveTogether(transfers,
                              [&] {
                                  interleaved = interleaved ||
                                                (!received[0].empty() && !received[1].empty() &&
                                                 received[0].size() < files[0].size() &&
                                                 received[1].size() < files[1].size());
                              }))
        << retrieves[0]->Error().text << retrieves[1]->Error().text;
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_TRUE(received[i] == files[i])
            << i << ": " << received[i].size() << " bytes of " << files[i].size();
    EXPECT_TRUE(interleaved);
}
