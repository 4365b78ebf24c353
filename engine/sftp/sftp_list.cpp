/*
 * Lists a remote folder in two passes, driven by repeated Step() calls that resume in the saved
 * state. The first pass opens the folder, reads its names until the server has no more, and closes
 * it. The second walks the collected entries and, for those marked BrokenLink, stats the target
 * and then reads the link's text. Where a call would block, the state is left unchanged so that
 * the next Step() repeats the same call.
 */
#include "engine/sftp/sftp_list.h"

#include "common/string_table.h"
#include "engine/sftp/sftp_attributes.h"
#include "engine/sftp/sftp_errors.h"

namespace {

// One buffer serves both the names and, once the folder is closed, the link targets.
constexpr std::size_t kNameBuffer = 16384;

} // namespace

CSftpList::CSftpList(std::string folder) : m_folder(std::move(folder)), m_buffer(kNameBuffer) {}

CSftpList::~CSftpList() {
    // The handle is still set here if the operation was dropped after opening the folder and
    // before Close finished.
    if (m_handle != nullptr)
        libssh2_sftp_close_handle(m_handle);
}

// "/" and "a" give "/a", while "/home" and "a" give "/home/a". An empty folder gives plain "a",
// because adding a slash would turn a relative path into one from the root.
std::string CSftpList::PathOf(const SftpEntry& entry) const {
    if (m_folder.empty() || m_folder.back() == '/')
        return m_folder + entry.name;
    return m_folder + "/" + entry.name;
}

SftpStep CSftpList::Step(CSftpConnection& connection) {
    for (;;) {
        switch (m_state) {
        case State::Start:
            if (m_cancelled)
                return FailCancelled(connection);
            connection.Log(SftpLogKind::Command, FormatString(IDS_SFTP_LOG_LIST, {m_folder}));
            m_state = State::Open;
            break;
        case State::Open:
            // Null also means "would block", which Pending() tells apart from a failure. A cancel
            // is not looked at here: the open runs to its end, and Read then moves on to Close.
            m_handle = libssh2_sftp_open_ex(connection.Sftp(), m_folder.data(),
                                            static_cast<unsigned>(m_folder.size()), 0, 0,
                                            LIBSSH2_SFTP_OPENDIR);
            if (m_handle == nullptr)
                return Pending(connection);
            m_state = State::Read;
            break;
        case State::Read: {
            if (m_cancelled && !m_midCall) {
                m_state = State::Close;
                break;
            }
            LIBSSH2_SFTP_ATTRIBUTES attributes{};
            const int rc = libssh2_sftp_readdir_ex(m_handle, m_buffer.data(), m_buffer.size(),
                                                   nullptr, 0, &attributes);
            m_midCall = rc == LIBSSH2_ERROR_EAGAIN;
            // This comes before Check(), which would end the operation with the folder still open
            // on the server. Entries read so far stay in m_entries, but the step ends as Failed
            // after the close.
            if (DeferRefusal(connection, rc)) {
                m_state = State::Close;
                break;
            }
            if (auto step = Check(connection, rc))
                return *step;
            if (rc == 0) {
                m_state = State::Close;
                break;
            }
            SftpEntry entry;
            entry.name.assign(m_buffer.data(), static_cast<std::size_t>(rc));
            if (entry.name == "." || entry.name == "..")
                break;
            ApplySftpAttributes(attributes, entry);
            m_entries.push_back(std::move(entry));
            break;
        }
        case State::Close: {
            const int rc = libssh2_sftp_close_handle(m_handle);
            if (rc == LIBSSH2_ERROR_EAGAIN)
                return connection.WouldBlock();
            // Cleared so that the destructor doesn't close the handle a second time. The outcomes
            // below are ranked: a refusal while reading is reported first, then a cancel, and last
            // an error from the close itself.
            m_handle = nullptr;
            if (m_deferred)
                return Failed(connection, *m_deferred);
            if (m_cancelled)
                return FailCancelled(connection);
            if (auto step = Check(connection, rc))
                return *step;
            m_link = 0;
            m_state = State::Stat;
            break;
        }
        case State::Stat: {
            if (m_cancelled && !m_midCall)
                return FailCancelled(connection);
            // BrokenLink doubles as the mark for a link not yet resolved. With the kinds File,
            // BrokenLink, Folder, m_link stops at 1, ReadLink moves it to 2, and the next scan
            // reaches 3, the end. After a blocked stat the entry is still BrokenLink, so the scan
            // stays on it.
            while (m_link < m_entries.size() && m_entries[m_link].kind != SftpEntryKind::BrokenLink)
                ++m_link;
            if (m_link == m_entries.size()) {
                m_state = State::Done;
                break;
            }
            SftpEntry& link = m_entries[m_link];
            const std::string path = PathOf(link);
            LIBSSH2_SFTP_ATTRIBUTES attributes{};
            const int rc = libssh2_sftp_stat_ex(connection.Sftp(), path.data(),
                                                static_cast<unsigned>(path.size()),
                                                LIBSSH2_SFTP_STAT, &attributes);
            m_midCall = rc == LIBSSH2_ERROR_EAGAIN;
            if (m_midCall)
                return connection.WouldBlock();
            if (rc == 0) {
                SftpEntry target;
                ApplySftpAttributes(attributes, target);
                link.kind = target.kind == SftpEntryKind::Folder ? SftpEntryKind::FolderLink
                                                                 : SftpEntryKind::FileLink;
                if (link.kind == SftpEntryKind::FileLink) {
                    link.size = target.size;
                    link.hasSize = target.hasSize;
                }
            } else if (rc != LIBSSH2_ERROR_SFTP_PROTOCOL) {
                // Since rc is negative here, Check() returns a step and can be dereferenced.
                return *Check(connection, rc); // a refused stat leaves the link broken
            }
            m_state = State::ReadLink;
            break;
        }
        // A cancel is not checked in this state, so the current link is finished and Stat then
        // stops. Links whose stat was refused come here too, as their text may still be readable.
        case State::ReadLink: {
            SftpEntry& link = m_entries[m_link];
            const std::string path = PathOf(link);
            const int rc = libssh2_sftp_symlink_ex(
                connection.Sftp(), path.data(), static_cast<unsigned>(path.size()), m_buffer.data(),
                static_cast<unsigned>(m_buffer.size()), LIBSSH2_SFTP_READLINK);
            m_midCall = rc == LIBSSH2_ERROR_EAGAIN;
            if (m_midCall)
                return connection.WouldBlock();
            // If the server refuses to read the link, linkTarget stays empty and the listing goes
            // on.
            if (rc > 0)
                link.linkTarget.assign(m_buffer.data(), static_cast<std::size_t>(rc));
            else if (rc < 0 && rc != LIBSSH2_ERROR_SFTP_PROTOCOL)
                return *Check(connection, rc);
            // Without this step a link left as BrokenLink would be found by the scan again and
            // again.
            ++m_link;
            m_state = State::Stat;
            break;
        }
        case State::Done:
            connection.Log(SftpLogKind::Reply,
                           FormatString(IDS_SFTP_LOG_LISTED, {std::to_string(m_entries.size())}));
            return {SftpStatus::Done, 0};
        }
    }
}
