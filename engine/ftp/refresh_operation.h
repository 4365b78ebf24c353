#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "common/line_buffer.h"
#include "common/listing_line.h"
#include "engine/ftp/data_operation.h"
#include "engine/mlsd_line.h"

// A folder listing: the data connection, TYPE A, CWD to the folder, MLSD when the server
// offers it (LIST on a new data connection when it refuses it) or LIST, and the listing's
// lines. Entries go to the requester in batches (FtpDataSettings), and whatever is held before
// the operation ends.
class CRefreshOperation : public CDataOperation {
public:
    CRefreshOperation(IOperationHost& host, FtpConnectionState& connection,
                      const FtpDataSettings& settings, std::string folder);

    OperationStep Start() override;
    OperationStep OnDataOpened() override;
    OperationStep OnData(std::size_t got) override;
    OperationStep OnDataEnded() override;
    OperationStep OnDataFailed(int socketError, std::int32_t messageId = 0) override;

    // The folder's message, when there is one.
    void AddResults(CommMessage& request) const override;
    std::optional<std::chrono::steady_clock::time_point> HeldUntil() const override;
    void ReleaseHeld() override;
    // The explanatory lines of the CWD reply, if it had any.
    const std::string& FolderMessage() const { return m_folderMessage; }

private:
    enum class State { Setup, Type, Cwd, Mlsd, List, Listing };
    OperationStep OnDataPortOpen() override;
    OperationStep OnCommandReply(int code, const std::string& text) override;
    OperationStep StartListing();
    OperationStep Listing();
    OperationStep Receive();
    OperationStep Finish(DataOutcome outcome);
    OperationStep TooLong(unsigned detailId, std::size_t bound);
    void Take(const std::string& line);
    bool ProcessListingLine(const std::string& line);
    bool ProcessMlsdLine(const std::string& line);
    void Hold(ListedEntry entry);

    std::string m_folder;
    std::string m_folderMessage;
    State m_state = State::Setup;
    bool m_mlsd = false;
    // Sizes the protocol of the comms thread is built around.
    static constexpr std::size_t kListingChunk = 4095;
    char m_chunk[kListingChunk];
    CLineBuffer m_lines;
    // One parser per listing: each keeps caches (the days' offsets from UTC) worth keeping.
    CListingLine m_listLine;
    CMlsdLine m_mlsdLine;
    bool m_first = true;
    std::size_t m_entries = 0;
    // Entries read and not yet posted, and when the first of them was read.
    std::vector<ListedEntry> m_batch;
    std::chrono::steady_clock::time_point m_batchStart;
};
