/*
 * Moves one file between the server and a local sink or source, as two state machines that open,
 * seek to an offset, transfer and close. Each loop counts the bytes moved in the current Step()
 * and gives way once the budget is reached, keeping its state for the next call. Refusals, cancels
 * and local failures during the transfer are remembered while the remote file is closed, and
 * reported afterwards. Sending keeps a window of bytes that the server has not yet confirmed.
 */
#include "engine/sftp/sftp_transfer.h"

#include <cstring>

#include "common/string_table.h"
#include "engine/sftp/sftp_errors.h"

namespace {

// The source is asked for more once this much of the window is free.
constexpr std::size_t kRefill = 256 * 1024;

SftpError LocalFailure() {
    return MakeSftpError(SftpErrorClass::Local, IDS_SFTP_LOCAL_FAILED);
}

} // namespace

CSftpRetrieve::CSftpRetrieve(std::string path, std::uint64_t offset, SftpSink sink)
    : m_path(std::move(path)), m_offset(offset), m_sink(std::move(sink)), m_buffer(kSftpWindow) {}

CSftpRetrieve::~CSftpRetrieve() {
    if (m_handle != nullptr)
        libssh2_sftp_close_handle(m_handle);
}

SftpStep CSftpRetrieve::Step(CSftpConnection& connection) {
    for (std::size_t moved = 0;;) {
        // Checked between chunks, so the last chunk may take a step past the budget.
        if (moved >= kSftpStepBudget)
            return {SftpStatus::Continue, 0};
        switch (m_state) {
        case State::Start:
            if (m_cancelled)
                return FailCancelled(connection);
            connection.Log(SftpLogKind::Command,
                           FormatString(IDS_SFTP_LOG_RETRIEVE, {m_path, std::to_string(m_offset)}));
            m_state = State::Open;
            break;
        case State::Open:
            m_handle = libssh2_sftp_open_ex(connection.Sftp(), m_path.data(),
                                            static_cast<unsigned>(m_path.size()), LIBSSH2_FXF_READ,
                                            0, LIBSSH2_SFTP_OPENFILE);
            if (m_handle == nullptr)
                return Pending(connection);
            // Seeking sends nothing; it sets where the next read starts. An offset of 1000 skips
            // the first 1000 bytes.
            libssh2_sftp_seek64(m_handle, m_offset);
            m_state = State::Read;
            break;
        case State::Read: {
            // After a blocked read, a cancel first lets that read go through. Its bytes are then
            // thrown away by the m_cancelled test below.
            if (m_cancelled && !m_midCall) {
                m_state = State::Close;
                break;
            }
            const ssize_t rc = libssh2_sftp_read(m_handle, m_buffer.data(), m_buffer.size());
            m_midCall = rc == LIBSSH2_ERROR_EAGAIN;
            // Byte counts are passed as 0, since success needs no number here and a count need not
            // fit an int.
            if (DeferRefusal(connection, static_cast<int>(rc < 0 ? rc : 0))) {
                m_state = State::Close;
                break;
            }
            if (auto step = Check(connection, static_cast<int>(rc < 0 ? rc : 0)))
                return *step;
            if (rc == 0 || m_cancelled) {
                m_state = State::Close;
                break;
            }
            // A sink that returns false ends the transfer as a local failure, and this chunk is
            // not counted in m_transferred.
            if (!m_sink(std::string_view(m_buffer.data(), static_cast<std::size_t>(rc)))) {
                m_localFailure = true;
                m_state = State::Close;
                break;
            }
            m_transferred += static_cast<std::uint64_t>(rc);
            moved += static_cast<std::size_t>(rc);
            break;
        }
        case State::Close: {
            const int rc = libssh2_sftp_close_handle(m_handle);
            if (rc == LIBSSH2_ERROR_EAGAIN)
                return connection.WouldBlock();
            m_handle = nullptr;
            // The order decides which reason is reported: the server's refusal, then the cancel,
            // then the local failure, then an error from the close.
            if (m_deferred)
                return Failed(connection, *m_deferred);
            if (m_cancelled)
                return FailCancelled(connection);
            if (m_localFailure)
                return Failed(connection, LocalFailure());
            if (auto step = Check(connection, rc))
                return *step;
            // Done is reached only if the close succeeded too, so receiving all the bytes is not
            // enough.
            m_state = State::Done;
            break;
        }
        case State::Done:
            connection.Log(SftpLogKind::Reply,
                           FormatString(IDS_SFTP_LOG_TRANSFERRED, {std::to_string(m_transferred)}));
            return {SftpStatus::Done, 0};
        }
    }
}

CSftpSend::CSftpSend(std::string path, std::uint64_t offset, SftpSource source)
    : m_path(std::move(path)), m_offset(offset), m_source(std::move(source)),
      m_buffer(kSftpWindow) {}

CSftpSend::~CSftpSend() {
    if (m_handle != nullptr)
        libssh2_sftp_close_handle(m_handle);
}

// Tops the window up from the source; false on a local failure.
bool CSftpSend::Fill() {
    // Free space includes the confirmed bytes before m_start. Waiting for a larger gap avoids
    // moving the window and asking the source after every small confirmation.
    if (m_sourceEnded || m_buffer.size() - (m_end - m_start) < kRefill)
        return true;
    // With m_start 300 and m_end 500, the 200 unconfirmed bytes move to the front and m_end
    // becomes 200. Their order must not change, because libssh2 counts from m_start the bytes it
    // has already sent. The ranges may overlap, hence memmove.
    if (m_start > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_start, m_end - m_start);
        m_end -= m_start;
        m_start = 0;
    }
    while (m_end < m_buffer.size()) {
        const std::ptrdiff_t n = m_source(m_buffer.data() + m_end, m_buffer.size() - m_end);
        if (n < 0)
            return false;
        // Zero means the source has ended, and m_sourceEnded keeps it from being asked again. A
        // short read just makes the loop ask for the rest.
        if (n == 0) {
            m_sourceEnded = true;
            break;
        }
        m_end += static_cast<std::size_t>(n);
    }
    return true;
}

SftpStep CSftpSend::Step(CSftpConnection& connection) {
    for (std::size_t moved = 0;;) {
        if (moved >= kSftpStepBudget)
            return {SftpStatus::Continue, 0};
        switch (m_state) {
        case State::Start:
            if (m_cancelled)
                return FailCancelled(connection);
            connection.Log(SftpLogKind::Command,
                           FormatString(IDS_SFTP_LOG_SEND, {m_path, std::to_string(m_offset)}));
            m_state = State::Open;
            break;
        case State::Open: {
            // A send from offset 0 replaces an existing file. With any other offset truncating
            // would destroy the part being resumed, so the old content is kept.
            const unsigned long flags =
                LIBSSH2_FXF_WRITE | LIBSSH2_FXF_CREAT | (m_offset == 0 ? LIBSSH2_FXF_TRUNC : 0);
            m_handle = libssh2_sftp_open_ex(connection.Sftp(), m_path.data(),
                                            static_cast<unsigned>(m_path.size()), flags, 0644,
                                            LIBSSH2_SFTP_OPENFILE);
            if (m_handle == nullptr)
                return Pending(connection);
            libssh2_sftp_seek64(m_handle, m_offset);
            m_state = State::Write;
            break;
        }
        case State::Write: {
            if (m_cancelled && !m_midCall) {
                m_state = State::Close;
                break;
            }
            // A cancelled send takes nothing more from the source; it repeats the blocked write
            // with the bytes already in the window.
            if (!m_cancelled && !Fill()) {
                m_localFailure = true;
                m_state = State::Close;
                break;
            }
            // After a refill, an empty window means that the source has ended and the server has
            // confirmed everything. An empty source gets here at once, leaving an empty file when
            // the offset is 0.
            if (m_start == m_end) {
                m_state = State::Close;
                break;
            }
            // The bytes from m_start on: libssh2 skips what it already sent of them and sends
            // the rest, and says how many the server has confirmed.
            const ssize_t rc =
                libssh2_sftp_write(m_handle, m_buffer.data() + m_start, m_end - m_start);
            m_midCall = rc == LIBSSH2_ERROR_EAGAIN;
            if (DeferRefusal(connection, static_cast<int>(rc < 0 ? rc : 0))) {
                m_state = State::Close;
                break;
            }
            if (auto step = Check(connection, static_cast<int>(rc < 0 ? rc : 0)))
                return *step;
            // Nothing was confirmed this time, so looping at once would spin; the next Step()
            // offers the same bytes again.
            if (rc == 0)
                return connection.WouldBlock();
            // Only confirmed bytes leave the window. If 100000 bytes are offered and rc is 30000,
            // the next write starts 30000 further on, with the other 70000 and whatever Fill()
            // adds.
            m_start += static_cast<std::size_t>(rc);
            m_transferred += static_cast<std::uint64_t>(rc);
            moved += static_cast<std::size_t>(rc);
            break;
        }
        case State::Close: {
            const int rc = libssh2_sftp_close_handle(m_handle);
            if (rc == LIBSSH2_ERROR_EAGAIN)
                return connection.WouldBlock();
            m_handle = nullptr;
            if (m_deferred)
                return Failed(connection, *m_deferred);
            // Nothing here deletes the remote file, so what was written before a cancel or a local
            // failure stays on the server.
            if (m_cancelled)
                return FailCancelled(connection);
            if (m_localFailure)
                return Failed(connection, LocalFailure());
            if (auto step = Check(connection, rc))
                return *step;
            m_state = State::Done;
            break;
        }
        case State::Done:
            // The count leaves out the starting offset: resuming a 1500-byte file at 1000 logs
            // 500.
            connection.Log(SftpLogKind::Reply,
                           FormatString(IDS_SFTP_LOG_TRANSFERRED, {std::to_string(m_transferred)}));
            return {SftpStatus::Done, 0};
        }
    }
}
