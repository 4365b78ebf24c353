#pragma once

#include <string>

#include "engine/sftp/sftp_entry.h"
#include "engine/sftp/sftp_operation.h"

// A request of one command: rename, delete a file, make or remove a folder.
class CSftpCommand : public CSftpOperation {
public:
    enum class Kind { Rename, Delete, MakeFolder, RemoveFolder };

    static CSftpCommand Rename(std::string from, std::string to);
    static CSftpCommand Delete(std::string path);
    static CSftpCommand MakeFolder(std::string path);
    static CSftpCommand RemoveFolder(std::string path);

    SftpStep Step(CSftpConnection& connection) override;

private:
    CSftpCommand(Kind kind, std::string path, std::string to);

    Kind m_kind;
    std::string m_path;
    std::string m_to;
    bool m_started = false;
};

// The attributes of one path, through a link when it is one (then Entry() says FileLink or
// FolderLink); a path that does not exist fails as Refused with IDS_SFTP_NO_SUCH_FILE.
class CSftpStat : public CSftpOperation {
public:
    explicit CSftpStat(std::string path);
    SftpStep Step(CSftpConnection& connection) override;
    const SftpEntry& Entry() const { return m_entry; }

private:
    enum class State { Start, Lstat, Stat, Done };

    std::string m_path;
    State m_state = State::Start;
    SftpEntry m_entry;
};
