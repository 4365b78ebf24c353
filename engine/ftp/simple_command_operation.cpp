#include "engine/ftp/simple_command_operation.h"

#include "engine/remote_path.h"

CSimpleCommandOperation::CSimpleCommandOperation(IOperationHost& host,
                                                 std::vector<CommandAndRefusal> commands)
    : COperation(host), m_commands(std::move(commands)) {}

OperationStep CSimpleCommandOperation::Start() {
    m_host.SetStatus(COMMS_WAITING_ACK);
    return Next();
}

OperationStep CSimpleCommandOperation::Next() {
    if (m_next == m_commands.size())
        return OperationStep::Finished();
    return OperationStep::Send(m_commands[m_next++].line);
}

OperationStep CSimpleCommandOperation::OnReply(int code, const std::string& text) {
    if (code == -1)
        return OperationStep::Fail();
    if (IsRefusal(code)) {
        Record(ErrorRefused, m_commands[m_next - 1].refusal, &text);
        return OperationStep::Fail();
    }
    return Next();
}

namespace {

// CWD to the folder part of `parts`, if it has one, then `word` with the name.
std::vector<CommandAndRefusal> InFolderOf(const RemotePathParts& parts, unsigned word,
                                          std::int32_t refusal) {
    std::vector<CommandAndRefusal> commands;
    if (parts.hasFolder)
        commands.push_back({CommandLine(IDS_CMD_CWD, parts.folder), IDS_DIRECTORY_NOT_FOUND});
    commands.push_back({CommandLine(word, parts.name), refusal});
    return commands;
}

} // namespace

std::vector<CommandAndRefusal> ChangeFolderCommands(const std::string& folder) {
    return {{CommandLine(IDS_CMD_CWD, folder), IDS_DIRECTORY_NOT_FOUND}};
}

std::vector<CommandAndRefusal> DeleteFileCommands(const std::string& path) {
    return InFolderOf(SplitRemotePath(path), IDS_CMD_DELE, IDS_DELETE_REFUSED);
}

std::vector<CommandAndRefusal> MakeFolderCommands(const std::string& path) {
    return InFolderOf(SplitRemotePath(WithoutTrailingSlash(path)), IDS_CMD_MKD,
                      IDS_NEW_FOLDER_REFUSED);
}

std::vector<CommandAndRefusal> RemoveFolderCommands(const std::string& path) {
    return InFolderOf(SplitRemotePath(WithoutTrailingSlash(path)), IDS_CMD_RMD, IDS_DELETE_REFUSED);
}

std::vector<CommandAndRefusal> RenameCommands(const std::string& from, const std::string& to) {
    std::vector<CommandAndRefusal> commands =
        InFolderOf(SplitRemotePath(WithoutTrailingSlash(from)), IDS_CMD_RNFR, IDS_RENAME_REFUSED);
    commands.push_back({CommandLine(IDS_CMD_RNTO, SplitRemotePath(WithoutTrailingSlash(to)).name),
                        IDS_RENAME_REFUSED});
    return commands;
}
