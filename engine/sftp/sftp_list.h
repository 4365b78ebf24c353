#pragma once

#include <string>
#include <vector>

#include "engine/sftp/sftp_entry.h"
#include "engine/sftp/sftp_operation.h"

// Reads a folder with the attributes of its entries ("." and ".." left out). Each symbolic link
// is then stat'ed once through the link: a link to a folder becomes a FolderLink, to anything
// else a FileLink with the target's size, and one whose target cannot be reached a BrokenLink;
// its target is read too.
class CSftpList : public CSftpOperation {
public:
    explicit CSftpList(std::string folder);
    ~CSftpList() override;
    SftpStep Step(CSftpConnection& connection) override;
    // The entries in the server's order; complete once Step() said Done.
    const std::vector<SftpEntry>& Entries() const { return m_entries; }

private:
    enum class State { Start, Open, Read, Close, Stat, ReadLink, Done };
    std::string PathOf(const SftpEntry& entry) const;

    std::string m_folder;
    State m_state = State::Start;
    LIBSSH2_SFTP_HANDLE* m_handle = nullptr;
    std::vector<SftpEntry> m_entries;
    std::size_t m_link = 0; // the entry being resolved
    std::vector<char> m_buffer;
};
