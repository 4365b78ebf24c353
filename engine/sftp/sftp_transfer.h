#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/sftp/sftp_operation.h"

// Bytes in flight: libssh2 keeps read requests for up to the buffer it is given outstanding,
// and as many writes as the bytes handed to it, in packets of about 30 000 bytes each.
inline constexpr std::size_t kSftpWindow = 2 * 1024 * 1024;

// Bytes a transfer moves in one step before it returns Continue, so that a fast session
// cannot keep the others on the same thread waiting.
inline constexpr std::size_t kSftpStepBudget = 1024 * 1024;

// Takes the retrieved bytes in order; false stops the retrieve as a local failure.
using SftpSink = std::function<bool(std::string_view bytes)>;
// Fills up to `capacity` bytes at `into` with what comes next; returns how many, 0 at the end,
// or -1 for a local failure.
using SftpSource = std::function<std::ptrdiff_t(char* into, std::size_t capacity)>;

// Retrieves a file from byte `offset` on, pipelined: a window of kSftpWindow bytes of read
// requests stays in flight.
class CSftpRetrieve : public CSftpOperation {
public:
    CSftpRetrieve(std::string path, std::uint64_t offset, SftpSink sink);
    ~CSftpRetrieve() override;
    SftpStep Step(CSftpConnection& connection) override;
    // Bytes delivered to the sink so far.
    std::uint64_t Transferred() const { return m_transferred; }

private:
    enum class State { Start, Open, Read, Close, Done };

    std::string m_path;
    std::uint64_t m_offset;
    SftpSink m_sink;
    State m_state = State::Start;
    LIBSSH2_SFTP_HANDLE* m_handle = nullptr;
    std::vector<char> m_buffer;
    std::uint64_t m_transferred = 0;
    bool m_localFailure = false;
};

// Sends a file: from byte `offset` of the remote file on (the file is kept up to there), or,
// from 0, over whatever file was there. Up to kSftpWindow bytes of writes stay in flight.
class CSftpSend : public CSftpOperation {
public:
    CSftpSend(std::string path, std::uint64_t offset, SftpSource source);
    ~CSftpSend() override;
    SftpStep Step(CSftpConnection& connection) override;
    // Bytes the server has confirmed.
    std::uint64_t Transferred() const { return m_transferred; }

private:
    enum class State { Start, Open, Write, Close, Done };
    bool Fill();

    std::string m_path;
    std::uint64_t m_offset;
    SftpSource m_source;
    State m_state = State::Start;
    LIBSSH2_SFTP_HANDLE* m_handle = nullptr;
    std::vector<char> m_buffer;
    std::size_t m_start = 0; // the first byte not yet confirmed
    std::size_t m_end = 0;   // the end of the bytes taken from the source
    bool m_sourceEnded = false;
    bool m_localFailure = false;
    std::uint64_t m_transferred = 0;
};
