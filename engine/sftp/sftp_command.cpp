/*
 * Carries out single SFTP requests as operations whose Step() is called again until it reports an
 * end. When libssh2 would block, the step returns with the object's state unchanged, and the next
 * call repeats the same request with the same arguments, which libssh2 needs to resume it.
 * CSftpCommand sends one request and has no result beyond success. CSftpStat may need two, one for
 * the path itself and one for the target of a link, and gathers both in its entry.
 */
#include "engine/sftp/sftp_command.h"

#include "common/string_table.h"
#include "engine/sftp/sftp_attributes.h"
#include "engine/sftp/sftp_errors.h"

namespace {

// libssh2 takes lengths as unsigned int, and the paths are passed by length, not by their
// terminator.
unsigned Length(const std::string& text) {
    return static_cast<unsigned>(text.size());
}

} // namespace

CSftpCommand::CSftpCommand(Kind kind, std::string path, std::string to)
    : m_kind(kind), m_path(std::move(path)), m_to(std::move(to)) {}

CSftpCommand CSftpCommand::Rename(std::string from, std::string to) {
    return CSftpCommand(Kind::Rename, std::move(from), std::move(to));
}
CSftpCommand CSftpCommand::Delete(std::string path) {
    return CSftpCommand(Kind::Delete, std::move(path), "");
}
CSftpCommand CSftpCommand::MakeFolder(std::string path) {
    return CSftpCommand(Kind::MakeFolder, std::move(path), "");
}
CSftpCommand CSftpCommand::RemoveFolder(std::string path) {
    return CSftpCommand(Kind::RemoveFolder, std::move(path), "");
}

SftpStep CSftpCommand::Step(CSftpConnection& connection) {
    LIBSSH2_SFTP* sftp = connection.Sftp();
    // Step() runs again after every wait, so the flag keeps the command from being logged more
    // than once.
    if (!m_started) {
        m_started = true;
        switch (m_kind) {
        case Kind::Rename:
            connection.Log(SftpLogKind::Command, FormatString(IDS_SFTP_LOG_RENAME, {m_path, m_to}));
            break;
        case Kind::Delete:
            connection.Log(SftpLogKind::Command, FormatString(IDS_SFTP_LOG_DELETE, {m_path}));
            break;
        case Kind::MakeFolder:
            connection.Log(SftpLogKind::Command, FormatString(IDS_SFTP_LOG_MAKE_FOLDER, {m_path}));
            break;
        case Kind::RemoveFolder:
            connection.Log(SftpLogKind::Command,
                           FormatString(IDS_SFTP_LOG_REMOVE_FOLDER, {m_path}));
            break;
        }
    }
    int rc = 0;
    switch (m_kind) {
    case Kind::Rename:
        // The flags ask for an existing target to be replaced, in one action where the server can
        // do so.
        rc = libssh2_sftp_rename_ex(sftp, m_path.data(), Length(m_path), m_to.data(), Length(m_to),
                                    LIBSSH2_SFTP_RENAME_OVERWRITE | LIBSSH2_SFTP_RENAME_ATOMIC |
                                        LIBSSH2_SFTP_RENAME_NATIVE);
        break;
    case Kind::Delete:
        rc = libssh2_sftp_unlink_ex(sftp, m_path.data(), Length(m_path));
        break;
    case Kind::MakeFolder:
        // 0755 gives the owner full access and everyone else reading and entering.
        rc = libssh2_sftp_mkdir_ex(sftp, m_path.data(), Length(m_path), 0755);
        break;
    case Kind::RemoveFolder:
        rc = libssh2_sftp_rmdir_ex(sftp, m_path.data(), Length(m_path));
        break;
    }
    // Check() gives a step when the request has to wait or has failed; with none, the request is
    // complete.
    if (auto step = Check(connection, rc))
        return *step;
    return {SftpStatus::Done, 0};
}

CSftpStat::CSftpStat(std::string path) : m_path(std::move(path)) {}

SftpStep CSftpStat::Step(CSftpConnection& connection) {
    for (;;) {
        LIBSSH2_SFTP_ATTRIBUTES attributes{};
        switch (m_state) {
        case State::Start:
            connection.Log(SftpLogKind::Command, FormatString(IDS_SFTP_LOG_STAT, {m_path}));
            m_state = State::Lstat;
            break;
        case State::Lstat: {
            // LSTAT describes a link itself instead of following it, which is the only way to
            // notice that the path is one.
            const int rc = libssh2_sftp_stat_ex(connection.Sftp(), m_path.data(), Length(m_path),
                                                LIBSSH2_SFTP_LSTAT, &attributes);
            if (auto step = Check(connection, rc))
                return *step;
            ApplySftpAttributes(attributes, m_entry);
            // The name is what follows the last slash: "/a/b" has it at 2, so the name starts at 3
            // and is "b"; a path without a slash is its own name.
            const std::size_t slash = m_path.find_last_of('/');
            m_entry.name = slash == std::string::npos ? m_path : m_path.substr(slash + 1);
            // ApplySftpAttributes() calls every link broken, so only links need the second
            // request.
            m_state = m_entry.kind == SftpEntryKind::BrokenLink ? State::Stat : State::Done;
            break;
        }
        case State::Stat: {
            const int rc = libssh2_sftp_stat_ex(connection.Sftp(), m_path.data(), Length(m_path),
                                                LIBSSH2_SFTP_STAT, &attributes);
            if (rc == LIBSSH2_ERROR_EAGAIN)
                return connection.WouldBlock();
            // Time and permissions stay those of the link; the size is taken from the target only
            // when that is not a folder.
            if (rc == 0) {
                SftpEntry target;
                ApplySftpAttributes(attributes, target);
                m_entry.kind = target.kind == SftpEntryKind::Folder ? SftpEntryKind::FolderLink
                                                                    : SftpEntryKind::FileLink;
                if (m_entry.kind == SftpEntryKind::FileLink) {
                    m_entry.size = target.size;
                    m_entry.hasSize = target.hasSize;
                }
            } else if (rc != LIBSSH2_ERROR_SFTP_PROTOCOL) {
                // A protocol error means that the server answered but could not follow the link,
                // so the entry stays a BrokenLink and the operation still succeeds. Other errors
                // concern the connection and end it here.
                return *Check(connection, rc);
            }
            m_state = State::Done;
            break;
        }
        case State::Done:
            return {SftpStatus::Done, 0};
        }
    }
}
