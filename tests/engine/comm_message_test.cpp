/*
 * Checks how engine messages are built, posted between two thread queues and handed back, and how
 * the engine status store announces its changes. One thread plays both sides: it posts to the
 * comms queue, takes the message out itself and completes it back to the ui queue, so no step
 * waits on another thread. Ownership is checked through CommMessage::LiveCount, compared before
 * and after. The status tests put a recording listener behind CEngineStatus and compare what was
 * stored with what was announced.
 */
#include <gtest/gtest.h>

#include "engine/comm_message.h"
#include "engine/engine_status.h"
#include "engine/message_queue.h"

namespace {

// The test thread plays the user-interface thread: its queue is also its main window's.
class CommMessages : public ::testing::Test {
protected:
    // Must come before a Create, which takes the sender, holder and reply window from the current
    // queues.
    CommMessages() { CMessageQueue::SetCurrent(&ui, &ui); }
    // The queues are members and die right after this body, so the thread must stop pointing at
    // them first.
    ~CommMessages() override { CMessageQueue::SetCurrent(nullptr, nullptr); }

    CMessageQueue ui;
    CMessageQueue comms;
};

TEST_F(CommMessages, ItemsByTag) {
    CommMessage* message = CommMessage::Create();
    EXPECT_EQ(message->senderThread, &ui);
    EXPECT_EQ(message->holderThread, &ui);
    EXPECT_EQ(message->replyWindow, &ui);
    message->AddText(ItemArg2, "/pub/a.txt");
    message->AddText(ItemArg2, "second");
    message->AddU32(ItemPort, 2121);
    for (int i = 0; i < 40; ++i) // past the first capacity and one growth
        message->AddU32(100, static_cast<std::uint32_t>(i));
    EXPECT_TRUE(message->ok);
    EXPECT_EQ(message->GetText(ItemArg2), "/pub/a.txt"); // the first of two
    EXPECT_EQ(message->FindItem(ItemArg2)->size(), 11u); // stored with its NUL
    std::uint32_t port = 0;
    EXPECT_TRUE(message->GetU32(ItemPort, port));
    EXPECT_EQ(port, 2121u);
    // Removes both texts under the tag: had only the first gone, FindItem would now return the
    // second.
    message->RemoveItems(ItemArg2);
    EXPECT_EQ(message->FindItem(ItemArg2), nullptr);
    EXPECT_EQ(message->GetText(ItemArg3), "");
    std::int32_t errorClass = 0, id = 0;
    EXPECT_FALSE(message->GetError(errorClass, id));
    CommMessage::Free(message);
}

TEST_F(CommMessages, JourneyThereAndBack) {
    const std::size_t before = CommMessage::LiveCount();
    CommMessage* message = CommMessage::Create();
    message->Init(&comms, 0, MsgDeleteFile, 18, nullptr);
    ASSERT_TRUE(message->Post());
    EXPECT_EQ(message->holderThread, &comms);
    auto arrived = comms.TryTake();
    ASSERT_TRUE(arrived);
    EXPECT_EQ(arrived->number, WM_COMM_REQUEST);
    EXPECT_EQ(arrived->kind, MsgDeleteFile);
    // Complete sends the message to the reply window with 18 moved from completionKind to kind and
    // completionKind set to 0, which is what makes the second Complete end the journey.
    ASSERT_TRUE(arrived->message->Complete()); // back under its completion kind
    auto back = ui.TryTake();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->kind, 18);
    EXPECT_EQ(back->message->kind, 18);
    EXPECT_EQ(back->message->completionKind, 0);
    EXPECT_EQ(back->message->holderThread, &ui);
    EXPECT_TRUE(back->message->Complete()); // no completion kind now: freed
    EXPECT_EQ(CommMessage::LiveCount(), before);
}

TEST_F(CommMessages, FailedPosts) {
    const std::size_t before = CommMessage::LiveCount();
    // A message whose building ran out of memory is freed, never posted.
    CommMessage* broken = CommMessage::Create();
    broken->Init(&comms, 0, MsgConnect, 2, nullptr);
    broken->ok = false;
    EXPECT_FALSE(broken->Post());
    EXPECT_FALSE(comms.TryTake());
    EXPECT_EQ(CommMessage::LiveCount(), before);

    // A post to an ended thread fails and the message stays with the caller.
    comms.Close();
    CommMessage* kept = CommMessage::Create();
    kept->Init(&comms, 0, MsgConnect, 2, nullptr);
    EXPECT_FALSE(kept->Post());
    EXPECT_EQ(kept->holderThread, &ui);
    // One more live message than before shows that the failed post did not free it, so the caller
    // still has to.
    EXPECT_EQ(CommMessage::LiveCount(), before + 1);
    CommMessage::Free(kept);
}

TEST_F(CommMessages, QueueKeepsOrderAndFindsCancels) {
    for (std::uint8_t kind : {1, 2, 3})
        comms.Post(ThreadMessage{WM_COMM_REQUEST, kind, nullptr});
    // The cancel sits between requests 3 and 4: TakeCancel must pull it from the middle and leave
    // 1, 2, 3, 4 in order.
    comms.Post(ThreadMessage{WM_COMM_CANCEL, 0, nullptr});
    comms.Post(ThreadMessage{WM_COMM_REQUEST, 4, nullptr});
    EXPECT_TRUE(comms.TakeCancel());
    EXPECT_FALSE(comms.TakeCancel());
    for (std::uint8_t kind : {1, 2, 3, 4})
        EXPECT_EQ(comms.TryTake()->kind, kind);
    EXPECT_FALSE(comms.TryTake());
}

class RecordingListener : public IEngineStatusListener {
public:
    std::vector<std::int32_t> statuses;
    int progressCalls = 0;
    void StatusChanged(std::int32_t status) override { statuses.push_back(status); }
    void ProgressChanged() override { ++progressCalls; }
    void StartTransferDisplay(const TransferDisplay&) override {}
    void EndTransferDisplay() override {}
};

TEST(EngineStatus, FreshStoreAndChanges) {
    // Declared before the status, so it outlives the store that was given its address.
    RecordingListener listener;
    CEngineStatus status(&listener);
    EXPECT_EQ(status.GetCommsStatus(), COMMS_OFFLINE);
    EXPECT_TRUE(status.IsCommsIdle());
    EXPECT_EQ(status.GetProgress(), (TransferProgress{0, UINT64_MAX, 0}));
    status.SetCommsStatus(COMMS_CONNECTING);
    EXPECT_FALSE(status.IsCommsIdle());
    status.SetCommsStatus(COMMS_IDLE);
    EXPECT_TRUE(status.IsCommsIdle());
    status.SetCommsStatus(COMMS_ENDED); // stored, nobody told
    EXPECT_FALSE(status.IsCommsIdle());
    EXPECT_EQ(listener.statuses, (std::vector<std::int32_t>{COMMS_CONNECTING, COMMS_IDLE}));

    status.SetProgress(0, 1536000, 0);
    status.SetProgress(768000, 1536000, 2);
    EXPECT_EQ(status.GetProgress(), (TransferProgress{768000, 1536000, 2}));
    status.ResetProgress();
    EXPECT_EQ(status.GetProgress(), (TransferProgress{0, UINT64_MAX, 0}));
    // Two SetProgress calls and the reset, one notice for each.
    EXPECT_EQ(listener.progressCalls, 3);

    CEngineStatus alone; // no listener: still stores
    alone.SetCommsStatus(COMMS_REFRESHING);
    EXPECT_EQ(alone.GetCommsStatus(), COMMS_REFRESHING);
}

// Bytes past 32 bits are kept as they are: a 5 GiB file at 3 GiB.
TEST(EngineStatus, ProgressPast32Bits) {
    CEngineStatus status;
    // 5 GiB is 5368709120 and would wrap to 1073741824 in 32 bits; 3 GiB is 3221225472, which a
    // signed 32-bit field would turn negative.
    status.SetProgress(3ull << 30, 5ull << 30, 90);
    EXPECT_EQ(status.GetProgress(), (TransferProgress{3ull << 30, 5ull << 30, 90}));
}

} // namespace
