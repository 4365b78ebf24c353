/*
 * Builds the text of a search request, splits it into numbered datagrams and makes the bare-header
 * acknowledgement sent back for reply packets.
 */
#include "archie/archie_request.h"

#include <algorithm>

#include "archie/ardp_header.h"

std::string BuildArchieRequest(const std::string& pattern, ArchieMatchMode mode) {
    static constexpr char kModeLetters[] = {'S', 'C', 'E', 'R'};
    // The mask keeps the index within the four letters, whose order must match the values of
    // ArchieMatchMode.
    const char letter = kModeLetters[static_cast<int>(mode) & 3];
    return "VERSION 1 20\nAUTHENTICATOR UNAUTHENTICATED nobody\nDIRECTORY ASCII ARCHIE/MATCH(" +
           std::to_string(kArchieMaxMatches) + ",0," + letter + ")/" + pattern +
           "\nLIST ATTRIBUTES+SIZE+LAST-MODIFIED COMPONENTS\n";
}

std::vector<std::string> ArchieRequestDatagrams(const std::string& request,
                                                std::uint16_t connectionId) {
    const std::size_t count =
        std::max<std::size_t>(1, (request.size() + kArchieRequestPiece - 1) / kArchieRequestPiece);
    std::vector<std::string> datagrams;
    if (count > 0xffff) // the sequence numbers would wrap
        return datagrams;
    for (std::size_t i = 0; i < count; ++i) {
        ArdpHeader header;
        header.connectionId = connectionId;
        header.sequence = static_cast<std::uint16_t>(i + 1);
        header.total = static_cast<std::uint16_t>(count);
        datagrams.push_back(EncodeArdpHeader(header) +
                            request.substr(i * kArchieRequestPiece, kArchieRequestPiece));
    }
    return datagrams;
}

std::string ArchieAcknowledgement(std::uint16_t connectionId, std::uint16_t receivedThrough) {
    ArdpHeader header;
    header.connectionId = connectionId;
    // Number 0 lies outside the request's own numbering, which starts at 1, so an acknowledgement
    // cannot pass for a piece of it.
    header.sequence = 0;
    header.total = 0;
    header.receivedThrough = receivedThrough;
    return EncodeArdpHeader(header);
}
