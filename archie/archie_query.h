#pragma once

#include <cstdint>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <unordered_set>

#include "archie/archie_reply.h"
#include "archie/archie_request.h"
#include "archie/archie_result.h"
#include "archie/archie_server.h"
#include "net/host_lookup.h"

// Where a search stands. The search button reads "Stop" in every state but Idle.
enum class ArchieState { Idle, LookingUp, Waiting, Receiving };

// How a search ended.
enum class ArchieOutcome {
    Completed,    // the whole reply arrived
    HostNotFound, // the lookup failed, or the server text's port is not valid
    NotSent,      // the request could not be sent
    Stopped,      // Stop, or a new search
};

// What the query tells the window (or the command line). Called on the thread that drives the
// query, from inside Start, OnReadable and Stop; a listener may call Stop or Start from there.
class IArchieListener {
public:
    virtual ~IArchieListener() = default;
    // A new text for the status line; empty to clear it.
    virtual void OnArchieStatus(const std::string& text) = 0;
    virtual void OnArchieState(ArchieState state) = 0;
    // A file not listed before (by URL); `sortKey` is the distinct count it made, 1, 2, ...
    // (the count line then reads DistinctFilesText(sortKey)).
    virtual void OnArchieResult(const ArchieResult& result, int sortKey) = 0;
    virtual void OnArchieEnded(ArchieOutcome outcome) = 0;
    // The server is still at the request and expects to answer within `seconds` (its wait
    // estimate; 0 when it gives none).
    virtual void OnArchieServerWait(int seconds) { (void)seconds; }
};

// "%i Distinct Files Found".
std::string DistinctFilesText(int count);

// One Archie search at a time over ARDP. The query owns one UDP socket for its lifetime and is
// driven by readiness: the caller watches SocketFd() and, while a host name is being looked
// up, LookupFd(), and calls OnReadable() when either is readable. It never blocks except while
// the socket's send buffer is full. The request is sent once and never retransmitted: a reply
// that never completes runs until Stop.
class CArchieQuery {
public:
    // `resolver` runs on a helper thread for each host name (not for a dotted address).
    explicit CArchieQuery(IArchieListener& listener, HostResolver resolver = SystemResolve);
    ~CArchieQuery();
    CArchieQuery(const CArchieQuery&) = delete;
    CArchieQuery& operator=(const CArchieQuery&) = delete;

    // -1 when the socket could not be created: searches then end as not sent.
    int SocketFd() const { return m_socket; }
    // The lookup's end can be read here; -1 while no host name is being looked up.
    int LookupFd() const;

    // Searches `serverText`'s host (see ParseArchieServer) for `pattern`, ending a running
    // search first. Does nothing and returns false when the host is empty. A pattern holding a
    // control character is refused before anything is sent: the search ends as not sent.
    bool Start(const std::string& serverText, const std::string& pattern, ArchieMatchMode mode);
    // Handles a finished lookup and every datagram waiting on the socket.
    void OnReadable();
    // Ends the search without a word to the server and clears the status line.
    void Stop();

    ArchieState State() const { return m_state; }
    bool IsSearching() const { return m_state != ArchieState::Idle; }
    // The current (or last) search's connection id.
    std::uint16_t ConnectionId() const { return m_connectionId; }

    // Forgets the files listed so far: the same URL may be listed again, counting from 1.
    void ClearResults();
    int DistinctCount() const { return m_distinctCount; }

private:
    void OnLookupDone();
    void Issue(const in_addr& address);
    bool SendDatagram(const std::string& datagram);
    void ReceiveWaiting();
    void OnDatagram(const std::uint8_t* bytes, std::size_t size);
    void OfferResult(const ArchieResult& result);
    void SetState(ArchieState state);
    void End(ArchieOutcome outcome, const std::string& status);
    void DiscardWaiting();
    std::uint16_t DrawConnectionId();

    IArchieListener& m_listener;
    HostResolver m_resolver;
    int m_socket = -1;
    ArchieState m_state = ArchieState::Idle;
    // Raised by every start and end, so a handler sees when a listener call changed the search.
    unsigned m_generation = 0;

    ArchieServer m_server;
    std::string m_pattern;
    ArchieMatchMode m_mode = ArchieMatchMode::Substring;
    std::unique_ptr<CHostLookup> m_lookup;
    sockaddr_in m_peer{}; // the resolved server: the only sender listened to
    std::uint16_t m_connectionId = 0;
    bool m_haveConnectionId = false;
    std::unique_ptr<CArchieReply> m_reply;

    std::unordered_set<std::string> m_listedUrls;
    int m_distinctCount = 0;
};
