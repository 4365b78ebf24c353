#pragma once

#include <cstdint>
#include <string>
#include <vector>

// How the server matches the pattern against file names.
enum class ArchieMatchMode { Substring = 0, CaseSensitive = 1, Exact = 2, Regex = 3 };

constexpr std::size_t kArchieRequestPiece = 1250; // payload bytes per request datagram
constexpr int kArchieMaxMatches = 100;

// The Prospero request for `pattern`, sent as typed (neither quoted nor escaped).
std::string BuildArchieRequest(const std::string& pattern, ArchieMatchMode mode);

// The request cut into datagrams of at most kArchieRequestPiece payload bytes, each with its
// header: sequence numbers 1..n, total n. An empty text still makes one datagram;
// a text too long for 16-bit sequence numbers makes none.
std::vector<std::string> ArchieRequestDatagrams(const std::string& request,
                                                std::uint16_t connectionId);

// The acknowledgement of packets 1..receivedThrough.
std::string ArchieAcknowledgement(std::uint16_t connectionId, std::uint16_t receivedThrough);
