/*
 * Drives CTransferQueue by hand, with no network, threads or real clock. The queue calls the fake
 * starter, which notes the slot, id and offset of each start; the test then plays the engine by
 * handing an outcome to Finished. Time is the millisecond value passed to Pump, Finished and
 * NextWake, so pauses are tested without waiting. Ids count from 1 in the order of Add, so the
 * file "/pub/f0" is id 1, and the checks rely on that.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "transfer/transfer_queue.h"

// The queue's scheduling against a fake engine: starts are recorded, ends are handed in.

namespace {

// Starting a transfer here does nothing but record it, so an item stays active until the test
// calls Finished for it.
class CFakeStarter : public ITransferStarter {
public:
    struct Start {
        std::uint32_t slot;
        std::uint32_t id;
        std::int64_t restartOffset;
    };
    void StartTransfer(std::uint32_t slot, const QueueItem& item) override {
        // The values are copied, since the item's offset changes with later attempts.
        starts.push_back({slot, item.id, item.restartOffset});
    }
    std::vector<Start> starts;
};

// The default of 10 bytes makes sums easy to check by hand.
TransferOutcome Ok(std::int64_t bytes = 10) {
    TransferOutcome outcome;
    outcome.ok = true;
    outcome.bytes = bytes;
    return outcome;
}
// The offset doubles as the byte count. An offset of -1 stands for a transfer that cannot be
// resumed.
TransferOutcome Broken(std::int64_t offset) {
    TransferOutcome outcome;
    outcome.error = "broken";
    outcome.bytes = offset;
    outcome.restartOffset = offset;
    return outcome;
}
// The flag is what marks a refusal; the text is there to be found again as the item's error.
TransferOutcome Refused() {
    TransferOutcome outcome;
    outcome.connectionRefused = true;
    outcome.error = "421 Too many connections";
    return outcome;
}

CTransferQueue::Options Options(int simultaneous, int retries = 2, std::int64_t pause = 1000) {
    CTransferQueue::Options options;
    options.simultaneous = simultaneous;
    options.retries = retries;
    options.retryPauseMs = pause;
    return options;
}

// A queue with `files` waiting items and nothing started: the test must call Pump first. The
// callback captures `this`, so a fixture must stay where it was built.
struct Fixture {
    explicit Fixture(CTransferQueue::Options options, int files) : queue(starter, options) {
        for (int i = 0; i < files; ++i)
            queue.Add("/pub/f" + std::to_string(i), "/tmp/f" + std::to_string(i), 100);
        queue.onItemEnded = [this](const QueueItem& item) { ended.push_back(item.id); };
    }
    int Active() const { return queue.Summarize().active; }
    // Declared before the queue, which is built with a reference to it; members are built in this
    // order and destroyed in reverse.
    CFakeStarter starter;
    CTransferQueue queue;
    std::vector<std::uint32_t> ended;
};

TEST(TransferQueue, RunsUpToTheLimitAtOnceEachOnItsOwnSlot) {
    struct Case {
        int simultaneous, files, expectActive;
    };
    // The last two cases show the bounds: 0 asked runs as 1, and 15 asked runs as 10. With 4 asked
    // and 3 files, the files are the limit.
    for (const Case& c : {Case{1, 5, 1}, Case{2, 5, 2}, Case{4, 3, 3}, Case{10, 20, 10},
                          Case{0, 3, 1}, Case{15, 20, 10}}) {
        SCOPED_TRACE(testing::Message() << c.simultaneous << " asked, " << c.files << " files");
        Fixture f(Options(c.simultaneous), c.files);
        f.queue.Pump(0);
        EXPECT_EQ(f.Active(), c.expectActive);
        std::map<std::uint32_t, int> slots;
        for (const auto& start : f.starter.starts)
            ++slots[start.slot];
        // As many different slots as active items, the lowest 1 and the highest that same number,
        // together mean that slots 1 to n are used with no gap.
        EXPECT_EQ(static_cast<int>(slots.size()), c.expectActive); // no slot twice
        EXPECT_EQ(slots.begin()->first, 1u);
        EXPECT_EQ(slots.rbegin()->first, static_cast<std::uint32_t>(c.expectActive));
    }
}

TEST(TransferQueue, AFinishedFileFreesItsSlotForTheNextInOrder) {
    Fixture f(Options(2), 4);
    f.queue.Pump(0);
    // Finished starts the next file itself; no Pump is needed in between.
    f.queue.Finished(2, Ok(), 0); // slot 2 ends first
    ASSERT_EQ(f.starter.starts.size(), 3u);
    EXPECT_EQ(f.starter.starts[2].id, 3u);
    EXPECT_EQ(f.starter.starts[2].slot, 2u);
    f.queue.Finished(1, Ok(), 0);
    f.queue.Finished(3, Ok(), 0);
    f.queue.Finished(4, Ok(7), 0);
    EXPECT_TRUE(f.queue.Idle());
    EXPECT_EQ(f.ended, (std::vector<std::uint32_t>{2, 1, 3, 4}));
    const auto summary = f.queue.Summarize();
    EXPECT_EQ(summary.done, 4);
    // Three files of 10 bytes and one of 7.
    EXPECT_EQ(summary.bytes, 37);
}

TEST(TransferQueue, ARefusedConnectionLowersTheLimitAndTheFileWaits) {
    Fixture f(Options(4), 6);
    f.queue.Pump(0);
    ASSERT_EQ(f.Active(), 4);
    // The server takes two: the third and fourth connections are refused.
    f.queue.Finished(3, Refused(), 0);
    // One refusal takes one off the limit. Three files still run, which fills the new limit of 3,
    // so nothing starts.
    EXPECT_EQ(f.queue.Limit(), 3);
    EXPECT_EQ(f.starter.starts.size(), 4u) << "no room under the lowered limit";
    f.queue.Finished(4, Refused(), 0);
    EXPECT_EQ(f.queue.Limit(), 2);
    EXPECT_EQ(f.queue.Find(3)->state, QueueItemState::Waiting);
    EXPECT_EQ(f.queue.Find(3)->failures, 0);
    // Leaves file 2 running alone under the limit of 2, so one waiting file may start.
    f.queue.Finished(1, Ok(), 0);
    ASSERT_EQ(f.starter.starts.size(), 5u);
    EXPECT_EQ(f.starter.starts[4].id, 3u) << "the refused file is first in line again";
    EXPECT_EQ(f.starter.starts[4].slot, 1u);
    // The rest runs two at a time, and nothing fails.
    for (int round = 0; round < 10 && !f.queue.Idle(); ++round)
        for (const QueueItem& item : std::vector<QueueItem>(f.queue.Items()))
            if (item.state == QueueItemState::Active)
                f.queue.Finished(item.id, Ok(), 0);
    // The loop walks a copy of the items because Finished changes them. Files 2 and 3 end in the
    // first round, 4 and 5 in the second, 6 in the third; the bound of 10 keeps a stuck queue from
    // looping for ever.
    EXPECT_TRUE(f.queue.Idle());
    EXPECT_EQ(f.queue.Summarize().done, 6);
    // Successful files do not raise the limit again.
    EXPECT_EQ(f.queue.Limit(), 2);
}

TEST(TransferQueue, ARefusalWithNothingElseRunningIsAFailureOfTheFile) {
    Fixture f(Options(1, 0), 1);
    f.queue.Pump(0);
    // With no other transfer running, none could end and make room, and a limit of 0 would stop
    // the queue. The refusal therefore counts as a failed attempt, and with 0 retries that is the
    // end of the file.
    f.queue.Finished(1, Refused(), 0);
    EXPECT_EQ(f.queue.Find(1)->state, QueueItemState::Failed);
    EXPECT_EQ(f.queue.Find(1)->error, "421 Too many connections");
    EXPECT_EQ(f.queue.Limit(), 1);
}

TEST(TransferQueue, RetriesResumeFromTheOffsetAfterAGrowingPause) {
    Fixture f(Options(1, 2, 100), 2);
    f.queue.Pump(0);
    f.queue.Finished(1, Broken(4096), 0);
    // The first file waits out its pause; the second goes by meanwhile.
    ASSERT_EQ(f.starter.starts.size(), 2u);
    EXPECT_EQ(f.starter.starts[1].id, 2u);
    // NextWake gives a point in time, not a duration: the break at 0 plus the pause of 100.
    EXPECT_EQ(f.queue.NextWake(0), 100);
    f.queue.Finished(2, Ok(), 50);
    EXPECT_EQ(f.starter.starts.size(), 2u) << "started before its pause ran out";
    f.queue.Pump(100);
    ASSERT_EQ(f.starter.starts.size(), 3u);
    EXPECT_EQ(f.starter.starts[2].id, 1u);
    EXPECT_EQ(f.starter.starts[2].restartOffset, 4096);
    f.queue.Finished(1, Broken(8192), 100);
    // The second pause is 2 * 100 and counts from the break at 100, hence 300; one millisecond
    // earlier nothing may start.
    EXPECT_EQ(f.queue.NextWake(100), 300); // twice the pause
    f.queue.Pump(299);
    EXPECT_EQ(f.starter.starts.size(), 3u);
    f.queue.Pump(300);
    ASSERT_EQ(f.starter.starts.size(), 4u);
    EXPECT_EQ(f.starter.starts[3].restartOffset, 8192);
    // Two retries allow three attempts in all.
    f.queue.Finished(1, Broken(9216), 300); // the third failure: no retries left
    const QueueItem& item = *f.queue.Find(1);
    EXPECT_EQ(item.state, QueueItemState::Failed);
    EXPECT_EQ(item.error, "broken");
    EXPECT_EQ(item.restartOffset, 9216) << "kept for a later run";
    EXPECT_TRUE(f.queue.Idle());
    // File 1 is reported once, at its final failure, and not at the two breaks that were retried.
    EXPECT_EQ(f.ended, (std::vector<std::uint32_t>{2, 1}));
}

TEST(TransferQueue, AFileTheServerCannotResumeStartsAgainFromTheBeginning) {
    Fixture f(Options(1, 2, 0), 1);
    f.queue.Pump(0);
    // With a pause of 0 the retry starts within Finished, and the -1 must reach the starter as 0.
    f.queue.Finished(1, Broken(-1), 0);
    ASSERT_EQ(f.starter.starts.size(), 2u);
    EXPECT_EQ(f.starter.starts[1].restartOffset, 0);
}

TEST(TransferQueue, SkippedFilesEndAtOnceAndNeverStart) {
    CFakeStarter starter;
    CTransferQueue queue(starter, {});
    std::vector<std::uint32_t> ended;
    queue.onItemEnded = [&](const QueueItem& item) { ended.push_back(item.id); };
    const auto skipped = queue.Add("/a", "/tmp/a", 5, true);
    queue.Add("/b", "/tmp/b", 5);
    queue.Pump(0);
    EXPECT_EQ(ended, std::vector<std::uint32_t>{skipped});
    ASSERT_EQ(starter.starts.size(), 1u);
    // The skipped file used up id 1 although it never ran.
    EXPECT_EQ(starter.starts[0].id, 2u);
    EXPECT_EQ(queue.Summarize().skipped, 1);
}

TEST(TransferQueue, EndsOfUnknownOrFinishedFilesAreIgnored) {
    Fixture f(Options(1), 1);
    f.queue.Pump(0);
    f.queue.Finished(99, Ok(), 0);
    f.queue.Finished(1, Ok(), 0);
    // A late end for a file already done must neither change its state nor report it a second
    // time.
    f.queue.Finished(1, Broken(0), 0);
    EXPECT_EQ(f.queue.Find(1)->state, QueueItemState::Done);
    EXPECT_EQ(f.ended.size(), 1u);
}

} // namespace
