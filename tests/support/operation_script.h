#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/ftp/operation.h"

// An operation's host for tests with no socket: records what the operation logs, the statuses
// it sets, its progress and the messages it posts.
class CRecordingOperationHost : public IOperationHost {
public:
    OperationError Report(const OperationError& error) override;
    void Log(std::uint32_t colour, const std::string& text) override;
    void SetStatus(std::int32_t status) override { statuses.push_back(status); }
    void Progress(std::uint64_t done, std::uint64_t, std::uint32_t) override {
        progress.push_back(done);
    }
    void StartTransferDisplay(const TransferDisplay& display) override {
        displays.push_back(display);
    }
    void ControlEncrypted() override { ++encrypted; }
    void PostToRequester(std::uint8_t kind, const std::function<void(CommMessage&)>& fill) override;

    std::vector<std::pair<std::uint32_t, std::string>> log;
    std::vector<std::int32_t> statuses;
    std::vector<std::uint64_t> progress;
    std::vector<TransferDisplay> displays;
    // Posted messages: kind, item 2's text, and the listing entry when there is one (a batch of
    // entries is recorded as one posted message per entry, in order).
    struct Posted {
        std::uint8_t kind = 0;
        std::string arg2;
        std::string arg3;
        std::optional<ListingEntry> entry;
        std::optional<TransferRecord> transfer;
    };
    std::vector<Posted> posted;
    // The size of each listing batch posted, in order.
    std::vector<std::size_t> batches;
    // Connection errors reported, as the session would close its connection for each.
    int connectionErrors = 0;
    int encrypted = 0; // the control connection's encryption shown
};

inline TlsCertificate TrustedCertificate() {
    TlsCertificate certificate;
    certificate.present = true;
    certificate.trusted = true;
    return certificate;
}

// What the scripted server does, step by step.
struct OperationScript {
    struct Reply {
        int code = 0; // -1: the connection drops instead of answering
        std::string text;
    };
    std::vector<Reply> replies; // to each command and each wait for a reply, in order
    // What the data connection brings, piece by piece, before it ends (or fails).
    std::vector<std::string> data;
    int connectError = 0;    // the control connection's connect
    bool tlsAccepted = true; // the handshake
    // The server's certificate (trusted unless told), and the answer to a question about it.
    TlsCertificate certificate = TrustedCertificate();
    bool answer = false;
    int dataConnectError = 0;
    // A listen that fails: the class and the socket error.
    std::optional<std::pair<std::int32_t, int>> listenFailure;
    int dataOpenError = 0; // taking or securing the data connection
    std::int32_t dataOpenMessage = 0;
    int dataError = 0; // after its pieces the data connection fails with this
};

// What an operation did under a script: every step but the data's own reads and writes, in
// order (commands as they are sent; "<connect>", "<await>", "<tls>", "<data-connect PORT>",
// "<listen>", "<open-data>", "<end-data>", "<ask FINGERPRINT>" for the others), whether it ended
// done, and the data it sent.
struct OperationRun {
    std::vector<std::string> steps;
    bool done = false;
    std::string sent;
};

OperationRun RunScript(COperation& operation, OperationScript script);

// The first error an operation recorded: {class, id}, {0, 0} for none.
std::pair<std::int32_t, std::int32_t> FirstError(const COperation& operation);
