#include "engine/ftp/refresh_operation.h"

#include "common/string_table.h"
#include "engine/dialogue_log.h"

CRefreshOperation::CRefreshOperation(IOperationHost& host, FtpConnectionState& connection,
                                     const FtpDataSettings& settings, std::string folder)
    : CDataOperation(host, connection, settings), m_folder(std::move(folder)) {}

OperationStep CRefreshOperation::Start() {
    m_host.SetStatus(COMMS_REFRESHING);
    return SetUpData();
}

OperationStep CRefreshOperation::OnDataPortOpen() {
    if (m_state == State::Setup) {
        m_state = State::Type;
        return OperationStep::Send(CommandWord(IDS_CMD_TYPE_A));
    }
    m_state = State::List;
    return OperationStep::Send(CommandWord(IDS_CMD_LIST));
}

OperationStep CRefreshOperation::OnCommandReply(int code, const std::string& text) {
    switch (m_state) {
    case State::Type: {
        if (!Accepted(code, text, IDS_TYPE_REFUSED))
            return OperationStep::Fail();
        std::string cwd = CommandLine(IDS_CMD_CWD, m_folder);
        if (cwd.back() == '/' && m_folder.size() >= 2)
            cwd.pop_back();
        m_state = State::Cwd;
        return OperationStep::Send(std::move(cwd));
    }
    case State::Cwd: {
        if (!Accepted(code, text, IDS_DIRECTORY_NOT_FOUND))
            return OperationStep::Fail();
        // Every line of the CWD reply but the last is the folder's message.
        std::string message = text.size() >= 2 ? text.substr(0, text.size() - 2) : std::string();
        const std::size_t lastLf = message.rfind('\n');
        m_folderMessage =
            lastLf == std::string::npos ? std::string() : message.substr(0, lastLf + 1);
        return StartListing();
    }
    case State::Mlsd:
        if (code == -1)
            return OperationStep::Fail();
        if (!IsRefusal(code))
            return Listing();
        if (code < 500) {
            Record(ErrorRefused, IDS_LIST_REFUSED, &text);
            return OperationStep::Fail();
        }
        // A 5xx: LIST is tried instead. Only a command the server does not know after all
        // (500-502, 504) is given up for the connection; a 550 may be this folder's alone.
        if (code <= 502 || code == 504) {
            m_connection.mlsdRefused = true;
            m_host.Log(LOG_STATUS, std::string(LoadString(IDS_MLSD_REFUSED)));
        }
        m_mlsd = false;
        // The refused command may have used up the data connection: a fresh one for LIST.
        return SetUpData(true);
    case State::List:
        if (!Accepted(code, text, IDS_LIST_REFUSED))
            return OperationStep::Fail();
        return Listing();
    default:
        return OperationStep::Fail();
    }
}

OperationStep CRefreshOperation::StartListing() {
    m_mlsd = m_connection.features.mlsd && !m_connection.mlsdRefused;
    if (!m_mlsd)
        return OnDataPortOpen();
    m_state = State::Mlsd;
    return OperationStep::Send(CommandWord(IDS_CMD_MLSD));
}

OperationStep CRefreshOperation::Listing() {
    m_state = State::Listing;
    m_host.SetStatus(COMMS_REFRESHING);
    return OpenData();
}

OperationStep CRefreshOperation::OnDataOpened() {
    return Receive();
}

OperationStep CRefreshOperation::Receive() {
    OperationStep step;
    step.kind = OperationStep::Kind::ReceiveData;
    step.buffer = m_chunk;
    step.capacity = sizeof m_chunk;
    // A listing's data is waited for as its connection is.
    step.waitingFor = IDS_WAITING_DATA_CONNECTION;
    return step;
}

OperationStep CRefreshOperation::Finish(DataOutcome outcome) {
    // What was read goes ahead of the reply, whatever the outcome, as every entry did when
    // each went on its own.
    ReleaseHeld();
    return AwaitFinalReply(outcome, IDS_LIST_ABORTED, nullptr);
}

// A listing that never ends, or a line that never does, must not take all the memory there
// is: past the bounds the listing stops as failed, and the folder keeps what it had.
OperationStep CRefreshOperation::TooLong(unsigned detailId, std::size_t bound) {
    const std::string detail = FormatString(detailId, {std::to_string(bound)});
    Record(ErrorLocal, IDS_LISTING_TOO_LONG, &detail);
    return Finish(DataOutcome::Failed);
}

OperationStep CRefreshOperation::OnData(std::size_t got) {
    m_lines.Feed(m_chunk, got);
    std::string line;
    while (m_lines.NextLine(line)) {
        if (m_entries >= m_settings.maxListingLines)
            return TooLong(IDS_LISTING_TOO_MANY_DETAIL, m_settings.maxListingLines);
        Take(line);
    }
    if (m_lines.CarrySize() > m_settings.maxListingLine)
        return TooLong(IDS_LISTING_LINE_TOO_LONG_DETAIL, m_settings.maxListingLine);
    if (const auto due = HeldUntil(); due && *due <= std::chrono::steady_clock::now())
        ReleaseHeld();
    return Receive();
}

OperationStep CRefreshOperation::OnDataEnded() {
    // The end of the data ends the last line too, even without its line end.
    std::string line;
    if (m_lines.Flush(line))
        Take(line);
    return Finish(DataOutcome::Success);
}

OperationStep CRefreshOperation::OnDataFailed(int socketError, std::int32_t messageId) {
    return Finish(DataFailure(socketError, messageId));
}

void CRefreshOperation::Take(const std::string& line) {
    const bool valid = m_mlsd ? ProcessMlsdLine(line) : ProcessListingLine(line);
    m_host.Log(valid || m_first ? LOG_SERVER : LOG_FAILURE, line);
    m_first = false;
    ++m_entries;
}

bool CRefreshOperation::ProcessListingLine(const std::string& line) {
    if (!m_listLine.Parse(line))
        return false;
    const std::string name(m_listLine.Name());
    // A listing is outside input: a name that is empty or holds "/" would point elsewhere in the
    // site map, so it never becomes an entry.
    if (name.empty() || name.find('/') != std::string::npos)
        return false;
    if (name == "." || name == "..")
        return true;
    const CListingLine& parsed = m_listLine;
    Hold({name, parsed.Type() == 'l' ? std::string(parsed.LinkTarget()) : std::string(),
          ListingEntry{parsed.Type(), parsed.LinksOrSize(), parsed.Size(), parsed.Date()}});
    return true;
}

bool CRefreshOperation::ProcessMlsdLine(const std::string& line) {
    switch (m_mlsdLine.Classify(line)) {
    case ListingVerdict::Invalid:
        return false;
    case ListingVerdict::Skip:
        return true;
    case ListingVerdict::Entry:
        break;
    }
    const CMlsdLine& parsed = m_mlsdLine;
    // No link count in MLSD: a file's second figure is its size, as in a DOS listing.
    const std::int64_t linksOrSize = parsed.Type() == 'f' ? parsed.Size() : 0;
    Hold({std::string(parsed.Name()),
          parsed.Type() == 'l' ? std::string(parsed.LinkTarget()) : std::string(),
          ListingEntry{parsed.Type(), linksOrSize, parsed.Size(), parsed.Date()}});
    return true;
}

void CRefreshOperation::Hold(ListedEntry entry) {
    if (m_batch.empty()) {
        m_batch.reserve(m_settings.listingBatch);
        m_batchStart = std::chrono::steady_clock::now();
    }
    m_batch.push_back(std::move(entry));
    if (m_batch.size() >= m_settings.listingBatch)
        ReleaseHeld();
}

std::optional<std::chrono::steady_clock::time_point> CRefreshOperation::HeldUntil() const {
    if (m_batch.empty())
        return std::nullopt;
    return m_batchStart + m_settings.listingBatchAge;
}

void CRefreshOperation::ReleaseHeld() {
    if (m_batch.empty())
        return;
    m_host.PostToRequester(MsgListingEntry,
                           [&](CommMessage& message) { message.listing = std::move(m_batch); });
    m_batch.clear();
}

void CRefreshOperation::AddResults(CommMessage& request) const {
    if (!m_folderMessage.empty())
        request.AddText(ItemFolderMessage, m_folderMessage);
}
