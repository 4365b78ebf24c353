/*
 * Builds tagged messages, passes them between threads through message queues, and keeps each live
 * one on a locked, doubly linked list. A sender calls Create, then Init and the Add functions,
 * then Post; the receiver reads items by tag and calls Complete, which frees the message or posts
 * it back. Allocation failures while building are only noted in `ok`, which Post checks before
 * sending. The message contents have no lock, so a thread must stop using a message once its post
 * succeeds.
 */
#include "engine/comm_message.h"

#include <cstring>
#include <mutex>
#include <new>

#include "engine/message_queue.h"

// The process-wide list of live messages. Both threads create and free messages, so the list
// itself is guarded; the messages are not.
class CCommMessageList {
public:
    static CCommMessageList& Instance() {
        // Built on first use, with initialisation that is thread-safe by the language; its
        // destructor at exit frees whatever is still linked.
        static CCommMessageList list;
        return list;
    }
    ~CCommMessageList() { FreeAll(); }

    void Link(CommMessage* message) {
        std::lock_guard lock(m_mutex);
        message->m_next = m_head;
        message->m_previous = nullptr;
        if (m_head)
            m_head->m_previous = message;
        m_head = message;
        ++m_count;
    }
    // The message must be on the list: its own links decide whether the head or a neighbour is
    // patched. They are not cleared, as Free deletes the message next.
    void Unlink(CommMessage* message) {
        std::lock_guard lock(m_mutex);
        if (message->m_previous)
            message->m_previous->m_next = message->m_next;
        else
            m_head = message->m_next;
        if (message->m_next)
            message->m_next->m_previous = message->m_previous;
        --m_count;
    }
    void FreeAll() {
        std::lock_guard lock(m_mutex);
        while (m_head) {
            CommMessage* message = m_head;
            // The next link is read before the delete destroys it. No thread may still use a
            // message when this runs.
            m_head = message->m_next;
            delete message;
        }
        m_count = 0;
    }
    std::size_t Count() {
        std::lock_guard lock(m_mutex);
        return m_count;
    }

private:
    std::mutex m_mutex;
    CommMessage* m_head = nullptr;
    std::size_t m_count = 0;
};

namespace {

// Room for 15 items at first, then 16 more at a time.
constexpr std::size_t kFirstCapacity = 15;
constexpr std::size_t kGrowth = 16;

} // namespace

CommMessage* CommMessage::Create() {
    auto* message = new CommMessage;
    message->senderThread = CMessageQueue::CurrentThread();
    message->holderThread = message->senderThread;
    message->replyWindow = CMessageQueue::CurrentMainWindow();
    try {
        message->items.reserve(kFirstCapacity);
    } catch (const std::bad_alloc&) {
        // The message is still linked and returned, so callers get a usable pointer; Post will
        // refuse it.
        message->ok = false;
    }
    CCommMessageList::Instance().Link(message);
    return message;
}

void CommMessage::Free(CommMessage* message) {
    if (message == nullptr)
        return;
    CCommMessageList::Instance().Unlink(message);
    delete message;
}

void CommMessage::FreeAll() {
    CCommMessageList::Instance().FreeAll();
}

std::size_t CommMessage::LiveCount() {
    return CCommMessageList::Instance().Count();
}

void CommMessage::Init(CMessageQueue* target, std::uint32_t spareValue, std::uint8_t kindValue,
                       std::uint8_t completion, CMessageQueue* window) {
    targetThread = target;
    spare = spareValue;
    kind = kindValue;
    completionKind = completion;
    targetWindow = window;
}

std::vector<std::uint8_t>* CommMessage::AddItem(std::uint8_t tag, std::size_t length,
                                                const void* data) {
    try {
        // Growing by hand keeps the allocation inside this try: capacity 15 is asked to become 31,
        // then 47. Growth moves the items, so block pointers returned earlier become invalid.
        if (items.size() == items.capacity())
            items.reserve(items.capacity() + kGrowth);
    } catch (const std::bad_alloc&) {
        ok = false;
        return nullptr;
    }
    // Cannot reallocate, since room was made above.
    items.push_back(CommItem{tag, false, {}});
    try {
        items.back().block.assign(static_cast<const std::uint8_t*>(data),
                                  static_cast<const std::uint8_t*>(data) + length);
        // Set only after the copy succeeded, so lookups skip an item whose block could not be
        // allocated. A zero length still counts as a block.
        items.back().hasBlock = true;
    } catch (const std::bad_alloc&) {
        ok = false; // counted, with no block
        return nullptr;
    }
    return &items.back().block;
}

const std::vector<std::uint8_t>* CommMessage::FindItem(std::uint8_t tag) const {
    for (const CommItem& item : items)
        if (item.tag == tag && item.hasBlock)
            return &item.block;
    return nullptr;
}

std::vector<std::uint8_t>* CommMessage::FindItem(std::uint8_t tag) {
    for (CommItem& item : items)
        if (item.tag == tag && item.hasBlock)
            return &item.block;
    return nullptr;
}

void CommMessage::RemoveItems(std::uint8_t tag) {
    for (CommItem& item : items)
        if (item.tag == tag) {
            // The slot stays so that other items keep their positions; with hasBlock false,
            // lookups pass over it.
            item = CommItem{};
        }
}

void CommMessage::AddText(std::uint8_t tag, const std::string& text) {
    AddItem(tag, text.size() + 1, text.c_str());
}

std::string CommMessage::GetText(std::uint8_t tag) const {
    const std::vector<std::uint8_t>* block = FindItem(tag);
    if (block == nullptr)
        return {};
    const auto* chars = reinterpret_cast<const char*>(block->data());
    // The length is bounded by the block, so bytes without a NUL are not overrun. "abc" is stored
    // as 4 bytes and read back as 3 characters.
    return std::string(chars, ::strnlen(chars, block->size()));
}

void CommMessage::AddU32(std::uint8_t tag, std::uint32_t value) {
    AddItem(tag, sizeof value, &value);
}

bool CommMessage::GetU32(std::uint8_t tag, std::uint32_t& value) const {
    const std::vector<std::uint8_t>* block = FindItem(tag);
    // A longer block is accepted and its first four bytes are used; on failure `value` is left
    // untouched.
    if (block == nullptr || block->size() < sizeof value)
        return false;
    std::memcpy(&value, block->data(), sizeof value);
    return true;
}

bool CommMessage::GetError(std::int32_t& errorClass, std::int32_t& messageId) const {
    const std::vector<std::uint8_t>* block = FindItem(ItemError);
    if (block == nullptr || block->size() < 8)
        return false;
    // The block holds two 32-bit values in native byte order: class at offset 0, id at offset 4.
    std::memcpy(&errorClass, block->data(), 4);
    std::memcpy(&messageId, block->data() + 4, 4);
    return true;
}

bool CommMessage::Post() {
    if (!ok) {
        Free(this);
        return false;
    }
    CMessageQueue* to = targetWindow ? targetWindow : targetThread;
    // The receiver may take and free the message the moment it is posted: hand it over first.
    CMessageQueue* const holder = holderThread;
    holderThread = targetThread;
    if (to == nullptr || !to->Post(ThreadMessage{WM_COMM_REQUEST, kind, this})) {
        // The post failed, so the caller is still the holder and must free or repost the message.
        holderThread = holder;
        return false;
    }
    return true;
}

bool CommMessage::Complete() {
    if (completionKind == 0) {
        Free(this);
        return true;
    }
    kind = completionKind;
    // Cleared so that the next Complete, by whoever receives the reply, frees the message instead
    // of sending it round again.
    completionKind = 0;
    CMessageQueue* to = replyWindow ? replyWindow : senderThread;
    CMessageQueue* const holder = holderThread;
    // Set before posting, as in Post, because the receiver may free the message at once. A failed
    // post restores the holder but not `kind` or `completionKind`.
    holderThread = senderThread;
    if (to == nullptr || !to->Post(ThreadMessage{WM_COMM_REQUEST, kind, this})) {
        holderThread = holder;
        return false;
    }
    return true;
}
