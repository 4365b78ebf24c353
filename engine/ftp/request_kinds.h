#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/comm_message.h"
#include "engine/ftp/operation.h"
#include "engine/ftp/session_state.h"

// What an operation is made with: its host and what its session knows.
struct OperationContext {
    IOperationHost& host;
    FtpConnectionState& connection;
    const FtpDataSettings& data;
};

// A request kind an FTP session serves with an operation, once logged in: the items that hold
// remote names (none may break a command line), and how its operation is made.
struct FtpRequestKind {
    std::uint8_t kind = 0;
    std::vector<ItemTag> remoteNames;
    std::unique_ptr<COperation> (*make)(const OperationContext& context, CommMessage& request);
};

// The kind's entry, or null for kinds that need no server.
const FtpRequestKind* FindRequestKind(std::uint8_t kind);
