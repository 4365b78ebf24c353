/*
 * Runs one Archie search at a time as a state machine driven by readiness. Start sends the request
 * through Issue at once for a dotted address, or begins a host lookup that OnReadable later
 * finishes and passes to Issue. Once the request is out, m_reply exists and ReceiveWaiting feeds
 * it datagrams until the reply is complete. A listener may stop or restart the search from inside
 * a call, so the methods compare m_generation with a copy taken earlier and return if it has
 * moved. End resets the search before it tells the listener.
 */
#include "archie/archie_query.h"

#include <arpa/inet.h>
#include <cerrno>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>

#include "common/string_table.h"

namespace {

// Datagrams larger than this are not accepted whole, and so are dropped.
constexpr std::size_t kReceiveBuffer = 1314;
// How long a send may wait for room in a full send buffer before it counts as failed.
constexpr int kSendWaitMs = 1000;

// The zero timeout makes this a check, not a wait. poll skips a negative descriptor, which
// therefore counts as not readable.
bool IsReadable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLERR | POLLHUP)) != 0;
}

// The cast keeps UTF-8 text acceptable: where char is signed, a byte such as 0xC3 would be
// negative and pass for a control character. TAB is refused too.
bool HasControlCharacter(const std::string& text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return true;
    return false;
}

} // namespace

std::string DistinctFilesText(int count) {
    return FormatString(IDS_ARCHIE_DISTINCT_FILES, {std::to_string(count)});
}

CArchieQuery::CArchieQuery(IArchieListener& listener, HostResolver resolver)
    : m_listener(listener), m_resolver(std::move(resolver)) {
    m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_socket < 0)
        return;
    // The port stays 0, so the system picks a free local one.
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(m_socket, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
        ::close(m_socket);
        // With -1 the destructor closes nothing and Issue ends each search as not sent.
        m_socket = -1;
    }
}

CArchieQuery::~CArchieQuery() {
    if (m_socket >= 0)
        ::close(m_socket);
}

int CArchieQuery::LookupFd() const {
    return m_lookup != nullptr ? m_lookup->ReadyFd() : -1;
}

// False means only that the host is empty, and a running search then goes on untouched. True does
// not promise a running search: it may have ended before the return, as for "host:99999", whose
// port is out of range.
bool CArchieQuery::Start(const std::string& serverText, const std::string& pattern,
                         ArchieMatchMode mode) {
    ArchieServer server;
    const bool valid = ParseArchieServer(serverText, server);
    if (server.host.empty())
        return false;
    if (IsSearching())
        Stop();
    ++m_generation;
    m_server = server;
    m_pattern = pattern;
    m_mode = mode;
    if (!valid) {
        End(ArchieOutcome::HostNotFound, std::string(LoadString(IDS_ARCHIE_HOST_NOT_FOUND)));
        return true;
    }
    // A line end in the pattern would add lines of the pattern's choosing to the request.
    if (HasControlCharacter(pattern)) {
        End(ArchieOutcome::NotSent, std::string(LoadString(IDS_ARCHIE_PATTERN_REFUSED)));
        return true;
    }
    in_addr address{};
    // inet_pton takes only the full four-part form; any other text, "10.1" included, goes to the
    // lookup as a name.
    if (::inet_pton(AF_INET, m_server.host.c_str(), &address) == 1) {
        const unsigned generation = m_generation;
        SetState(ArchieState::Waiting);
        // SetState calls the listener, which may have stopped this search; Issue would then send a
        // request nobody waits for.
        if (generation == m_generation)
            Issue(address);
        return true;
    }
    m_lookup = std::make_unique<CHostLookup>(m_server.host, m_resolver);
    if (m_lookup->ReadyFd() < 0) {
        End(ArchieOutcome::HostNotFound, std::string(LoadString(IDS_ARCHIE_HOST_NOT_FOUND)));
        return true;
    }
    const unsigned generation = m_generation;
    m_listener.OnArchieStatus(std::string(LoadString(IDS_ARCHIE_FINDING_SERVER)));
    if (generation == m_generation)
        SetState(ArchieState::LookingUp);
    return true;
}

void CArchieQuery::OnReadable() {
    if (m_lookup != nullptr && IsReadable(m_lookup->ReadyFd()))
        OnLookupDone();
    // Datagrams that no search waits for are read and dropped, or the socket would stay
    // readable and wake the caller again and again.
    if (m_socket < 0)
        return;
    // A lookup that ended just above may already have sent its request and set m_reply, so this is
    // tested afresh, as it is again below after receiving.
    if (m_reply != nullptr)
        ReceiveWaiting();
    if (m_reply == nullptr)
        DiscardWaiting();
}

void CArchieQuery::Stop() {
    if (!IsSearching())
        return;
    End(ArchieOutcome::Stopped, "");
}

// Start does not call this: until it is called, a URL listed by an earlier search is not listed
// again and the count runs on.
void CArchieQuery::ClearResults() {
    m_listedUrls.clear();
    m_distinctCount = 0;
}

void CArchieQuery::OnLookupDone() {
    in_addr address{};
    const bool resolved = m_lookup->Result(address);
    // Released before any listener call, since a listener may start a search whose new lookup
    // would sit in the same member.
    m_lookup.reset();
    if (!resolved) {
        End(ArchieOutcome::HostNotFound, std::string(LoadString(IDS_ARCHIE_HOST_NOT_FOUND)));
        return;
    }
    const unsigned generation = m_generation;
    SetState(ArchieState::Waiting);
    if (generation == m_generation)
        Issue(address);
}

void CArchieQuery::Issue(const in_addr& address) {
    const unsigned generation = m_generation;
    m_listener.OnArchieStatus(std::string(LoadString(IDS_ARCHIE_SERVER_FOUND)));
    if (generation != m_generation)
        return;
    m_connectionId = DrawConnectionId();
    m_peer = sockaddr_in{};
    m_peer.sin_family = AF_INET;
    m_peer.sin_port = htons(m_server.port);
    m_peer.sin_addr = address;
    // Connected, the socket takes datagrams from this server alone; what came before the
    // request cannot be a reply to it.
    if (m_socket < 0 ||
        ::connect(m_socket, reinterpret_cast<const sockaddr*>(&m_peer), sizeof m_peer) != 0) {
        End(ArchieOutcome::NotSent, "");
        return;
    }
    DiscardWaiting();
    const std::vector<std::string> datagrams =
        ArchieRequestDatagrams(BuildArchieRequest(m_pattern, m_mode), m_connectionId);
    // Empty when the request is too long for 16-bit sequence numbers.
    if (datagrams.empty()) {
        End(ArchieOutcome::NotSent, "");
        return;
    }
    for (const std::string& datagram : datagrams) {
        if (!SendDatagram(datagram)) {
            End(ArchieOutcome::NotSent, "");
            return;
        }
    }
    // Created only after the whole request is sent; while it is null, OnReadable discards what
    // arrives.
    m_reply = std::make_unique<CArchieReply>(m_connectionId);
    m_listener.OnArchieStatus(std::string(LoadString(IDS_ARCHIE_WAITING)));
}

bool CArchieQuery::SendDatagram(const std::string& datagram) {
    for (;;) {
        if (::send(m_socket, datagram.data(), datagram.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(datagram.size()))
            return true;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        // A full send buffer drains quickly; the same datagram goes again once there is room.
        pollfd p{m_socket, POLLOUT, 0};
        if (::poll(&p, 1, kSendWaitMs) <= 0)
            return false;
    }
}

void CArchieQuery::DiscardWaiting() {
    std::uint8_t buffer[kReceiveBuffer];
    // A refusal is an error left by an earlier send; reading it clears it, and datagrams may wait
    // behind it. An empty datagram returns 0 and does not end the loop.
    while (::recv(m_socket, buffer, sizeof buffer, MSG_DONTWAIT) >= 0 || errno == ECONNREFUSED) {
    }
}

void CArchieQuery::ReceiveWaiting() {
    const unsigned generation = m_generation;
    std::uint8_t buffer[kReceiveBuffer];
    // Both tests are needed: End clears m_reply, but a listener may at once start a search that
    // sets a new one, and only the generation tells them apart.
    while (m_reply != nullptr && generation == m_generation) {
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n = ::recvfrom(m_socket, buffer, sizeof buffer, MSG_DONTWAIT | MSG_TRUNC,
                                     reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 0) {
            if (errno == EINTR || errno == ECONNREFUSED) // a refusal is the server's, not ours
                continue;
            return; // nothing more now; other errors are tried again on the next readiness
        }
        // MSG_TRUNC makes recvfrom return the datagram's real length: one of 1400 bytes gives
        // 1400, more than the 1314 the buffer holds, and is dropped.
        if (static_cast<std::size_t>(n) > sizeof buffer)
            continue;
        if (from.sin_family != AF_INET || from.sin_addr.s_addr != m_peer.sin_addr.s_addr ||
            from.sin_port != m_peer.sin_port)
            continue;
        OnDatagram(buffer, static_cast<std::size_t>(n));
    }
}

void CArchieQuery::OnDatagram(const std::uint8_t* bytes, std::size_t size) {
    const unsigned generation = m_generation;
    std::vector<ArchieResult> records;
    // The receipt and records are local, so they outlast m_reply, which a listener call below may
    // destroy by ending the search.
    const ArdpReceipt receipt = m_reply->OnDatagram(bytes, size, records);
    switch (receipt.kind) {
    case ArdpReceipt::Kind::Dropped:
    case ArdpReceipt::Kind::OtherSearch:
        return;
    case ArdpReceipt::Kind::Control:
        m_listener.OnArchieStatus(std::string(
            LoadString(receipt.waitEstimate > 180 ? IDS_ARCHIE_QUEUED : IDS_ARCHIE_PROCESSING)));
        if (generation == m_generation)
            m_listener.OnArchieServerWait(receipt.waitEstimate);
        return;
    case ArdpReceipt::Kind::Data:
        break;
    }
    if (m_state == ArchieState::Waiting)
        SetState(ArchieState::Receiving);
    for (const ArchieResult& result : records) {
        if (generation != m_generation)
            return;
        OfferResult(result);
    }
    if (generation != m_generation)
        return;
    m_listener.OnArchieStatus(
        FormatString(IDS_ARCHIE_RECEIVED_PACKET,
                     {std::to_string(receipt.sequence), std::to_string(receipt.expectedTotal),
                      std::to_string(receipt.deliveredCount)}));
    if (generation != m_generation)
        return;
    // A lost acknowledgement is the server's to recover from: it resends unacknowledged packets.
    if (receipt.acknowledge)
        SendDatagram(ArchieAcknowledgement(m_connectionId, receipt.receivedThrough));
    // Comes after the acknowledgement because End may let the listener start another search, which
    // changes m_connectionId and the connected server.
    if (receipt.complete)
        End(ArchieOutcome::Completed, std::string(LoadString(IDS_ARCHIE_COMPLETED)));
}

// URLs A, B, A give the listener keys 1 and 2, and nothing for the third.
void CArchieQuery::OfferResult(const ArchieResult& result) {
    if (!m_listedUrls.insert(result.url).second)
        return;
    ++m_distinctCount;
    m_listener.OnArchieResult(result, m_distinctCount);
}

// The state is stored before the call, so a listener that asks State() sees the new one. Callers
// must check the generation afterwards.
void CArchieQuery::SetState(ArchieState state) {
    if (m_state == state)
        return;
    m_state = state;
    m_listener.OnArchieState(state);
}

void CArchieQuery::End(ArchieOutcome outcome, const std::string& status) {
    // Raised first, so methods further up the stack see that their search is over; the copy serves
    // the checks between the calls below. As the state is already Idle by then, a Stop from the
    // listener does nothing.
    const unsigned generation = ++m_generation;
    m_lookup.reset(); // a lookup still running finishes on its own, unheard
    m_reply.reset();
    m_state = ArchieState::Idle;
    m_listener.OnArchieStatus(status);
    if (generation != m_generation)
        return; // the listener has started a new search
    m_listener.OnArchieState(ArchieState::Idle);
    if (generation != m_generation)
        return;
    m_listener.OnArchieEnded(outcome);
}

std::uint16_t CArchieQuery::DrawConnectionId() {
    // Ids the server's other clients, or someone watching, cannot guess; never the last one, so
    // a late reply to it is told apart.
    std::random_device source;
    std::uniform_int_distribution<int> range(0, 32767);
    std::uint16_t id = 0;
    do {
        // m_connectionId still holds the last search's id here, as Issue assigns the result only
        // afterwards. Before the first draw its 0 was never used, so m_haveConnectionId lets 0 be
        // drawn.
        id = static_cast<std::uint16_t>(range(source));
    } while (m_haveConnectionId && id == m_connectionId);
    m_haveConnectionId = true;
    return id;
}
