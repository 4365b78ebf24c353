#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/transfer_record.h"

class CMessageQueue;

// Request kinds served by the comms thread, and the kinds it originates.
enum MessageKind : std::uint8_t {
    MsgConnect = 1,
    MsgRefreshFolder = 3,
    MsgListingEntry = 5, // a batch of a listing's entries (`listing`), ahead of the reply
    MsgSetServer = 6,
    MsgRetrieve = 7,
    MsgSend = 14,
    MsgDeleteFile = 17,
    MsgRename = 19,
    MsgNewFolder = 21,
    MsgDeleteFolder = 23,
    MsgDataChunk = 26,
    // From the comms thread to the request's reply window: may the server's certificate, which
    // nothing vouches for, be taken? ItemArg1 the fingerprint, ItemArg2 the subject, ItemArg3
    // the issuer, ItemCertificateReason why it is not trusted; `spare` numbers the question.
    MsgCertificateQuestion = 30,
    // The answer, posted to the comms thread: ItemArg1 1 (accept) or 0, `spare` the question's
    // number; to a passphrase question, ItemArg2 the passphrase.
    MsgCertificateAnswer = 31,
    // The modification time of a remote file (MDTM): ItemArg2 the remote path; the reply
    // carries ItemModificationTime.
    MsgModificationTime = 32,
    // From the comms thread to the request's reply window: may the SSH server's host key, which
    // no known-hosts file holds, be taken? ItemArg1 its fingerprint ("SHA256:..."), ItemArg2 the
    // question as the user reads it; `spare` numbers the question, answered as a certificate
    // question is (MsgCertificateAnswer).
    MsgHostKeyQuestion = 33,
    // From the comms thread to the request's reply window: the passphrase of an SSH key file.
    // ItemArg1 the file, ItemArg2 the question; answered as a certificate question is, with
    // the passphrase as the answer's ItemArg2 (no answer, or 0: the key file is passed over).
    MsgPassphraseQuestion = 34,
};

// Item tags, the same in both directions.
enum ItemTag : std::uint8_t {
    ItemArg1 = 1,
    ItemArg2 = 2,
    ItemArg3 = 3,
    ItemPort = 4,     // MsgSetServer: the server's port (32-bit); 21 when absent
    ItemDataMode = 5, // MsgSetServer: a DataMode (32-bit); passive when absent
    ItemTlsMode = 6,  // MsgSetServer: a TlsMode (32-bit); IfOffered when absent
    // MsgSetServer: the SHA-256 fingerprint of the certificate the user accepted for this server
    // ("AB:CD:..."), taken without a question even when the trust store does not vouch for it.
    ItemAcceptedCertificate = 7,
    // MsgSetServer: 1 when someone can be asked about an unknown certificate; 0 (unattended)
    // refuses it. 1 when absent.
    ItemCanAsk = 8,
    ItemCertificateReason = 9, // MsgCertificateQuestion: why the certificate is not trusted
    // MsgSetServer: seconds any wait for the server may last, 0 for no bound (32-bit); 60 when
    // absent.
    ItemTimeout = 10,
    // Any request: the session it runs on (32-bit); the default session (0) when absent. Each
    // session has its own connection, login and server details (its own MsgSetServer).
    ItemSessionId = 11,
    // Any request: the sender's id for it (32-bit, not 0), which a cancel may name.
    ItemRequestId = 12,
    // MsgModificationTime's reply: the file's modification time, milliseconds since 1970 UTC
    // (64-bit signed).
    ItemModificationTime = 13,
    // MsgSetServer: a ServerProtocol (32-bit), which kind of session serves the server; FTP
    // when absent.
    ItemProtocol = 14,
    ItemLoginMessage = 200,
    ItemFolderMessage = 210,
    ItemError = 244,
    ItemServerReply = 254,
};

// Classes of the errors recorded on a request.
enum ErrorClass : std::int32_t {
    ErrorLocal = 1,      // a local file or a data connection failed during a transfer
    ErrorRefused = 2,    // the server refused a command (4xx, 5xx)
    ErrorConnection = 3, // the control connection failed or the login was refused
};

struct CommItem {
    std::uint8_t tag = 0;
    bool hasBlock = false;
    std::vector<std::uint8_t> block;
};

// One request and its results, travelling between the user-interface thread and the comms
// thread. It belongs to one thread at a time (its holder) and takes no lock: whoever holds it
// last frees it, by Complete() with no completion kind or by Free(). Every message in existence
// is also in a process-wide list, so that those still alive at exit are freed there.
struct CommMessage {
    std::uint8_t kind = 0;
    CMessageQueue* senderThread = nullptr;
    CMessageQueue* targetThread = nullptr;
    CMessageQueue* replyWindow = nullptr;  // the creating thread's main window, if any
    CMessageQueue* targetWindow = nullptr; // when set, posts go here instead of the target thread
    std::uint8_t completionKind = 0;       // kind to come back under; 0: do not come back
    CMessageQueue* holderThread = nullptr;
    std::uint32_t spare = 0;
    // The sender's mark of what the request was made for (a playing macro's step); 0 for none.
    // The engine leaves it as it is and copies it onto the messages a request gives rise to.
    std::uint32_t stepToken = 0;
    std::vector<CommItem> items;
    // Typed payloads: a retrieve's or send's record (a data chunk carries a copy of its
    // retrieve's), the totals the engine sets on a transfer's reply, a batch of listing entries
    // and how many of them the receiver has taken so far (it may take them over several turns).
    std::optional<TransferRecord> transfer;
    TransferTotals totals;
    std::vector<ListedEntry> listing;
    std::size_t listingTaken = 0;
    bool ok = true; // false after any allocation for the message failed

    // A new message held by the calling thread, linked into the process-wide list.
    static CommMessage* Create();
    // Unlinks and frees the message with its items.
    static void Free(CommMessage* message);
    // Frees every message still alive (at process exit).
    static void FreeAll();
    // How many messages are alive.
    static std::size_t LiveCount();

    void Init(CMessageQueue* target, std::uint32_t spareValue, std::uint8_t kindValue,
              std::uint8_t completion, CMessageQueue* window);

    // Appends an item holding a copy of `length` bytes; returns its block, or null (and ok
    // becomes false) when memory ran out.
    std::vector<std::uint8_t>* AddItem(std::uint8_t tag, std::size_t length, const void* data);
    // The block of the first item with the tag, or null.
    const std::vector<std::uint8_t>* FindItem(std::uint8_t tag) const;
    std::vector<std::uint8_t>* FindItem(std::uint8_t tag);
    // Frees every item with the tag, leaving blank slots.
    void RemoveItems(std::uint8_t tag);

    // Text items carry their terminating NUL.
    void AddText(std::uint8_t tag, const std::string& text);
    // The text of the first item with the tag (up to its NUL); empty when absent.
    std::string GetText(std::uint8_t tag) const;
    void AddU32(std::uint8_t tag, std::uint32_t value);
    bool GetU32(std::uint8_t tag, std::uint32_t& value) const;
    // The first error recorded: class and string-table id; false when none.
    bool GetError(std::int32_t& errorClass, std::int32_t& messageId) const;

    // Hands the message to its target. Fails (and frees it) when a build step ran out of
    // memory; fails and keeps it with the caller when the target no longer takes posts.
    bool Post();
    // Ends the request: frees it when it has no completion kind, else sends it back under that
    // kind to the reply window or the sender thread. False only when that post failed.
    bool Complete();

private:
    CommMessage* m_next = nullptr;
    CommMessage* m_previous = nullptr;
    friend class CCommMessageList;
};
