#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ftp/operation.h"

// A command and the message its refusal is recorded with.
struct CommandAndRefusal {
    std::string line;
    std::int32_t refusal = 0;
};

// Commands sent one after the other, each waiting for its reply: the first refusal (a 4xx or
// 5xx) ends the operation, recorded with that command's message and the server's text.
class CSimpleCommandOperation : public COperation {
public:
    CSimpleCommandOperation(IOperationHost& host, std::vector<CommandAndRefusal> commands);

    OperationStep Start() override;
    OperationStep OnReply(int code, const std::string& text) override;

private:
    OperationStep Next();

    std::vector<CommandAndRefusal> m_commands;
    std::size_t m_next = 0;
};

// The commands of each one-command request. A path's folder part is entered first (CWD),
// when it has one.
std::vector<CommandAndRefusal> ChangeFolderCommands(const std::string& folder);
std::vector<CommandAndRefusal> DeleteFileCommands(const std::string& path);
std::vector<CommandAndRefusal> MakeFolderCommands(const std::string& path);
std::vector<CommandAndRefusal> RemoveFolderCommands(const std::string& path);
// Only the new name's last part counts: a rename never moves an entry to another folder.
std::vector<CommandAndRefusal> RenameCommands(const std::string& from, const std::string& to);
