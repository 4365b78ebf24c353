// navlo-tool archie: one Archie search without a window, on the same query the search window
// drives, waited for with poll.

#include <chrono>
#include <cstdio>
#include <optional>
#include <ostream>
#include <poll.h>

#include "apps/navlo-tool/tool_commands.h"
#include "archie/archie_query.h"
#include "common/escape_field.h"
#include "common/string_table.h"

namespace {

// Results on `out`, notices on `err`.
class CPrintingListener : public IArchieListener {
public:
    // Both streams are kept by reference, so they have to outlive the listener.
    CPrintingListener(std::ostream& out, std::ostream& err) : m_out(out), m_err(err) {}

    void OnArchieStatus(const std::string& text) override {
        // An empty status text would otherwise print a blank line among the notices.
        if (!text.empty())
            m_err << text << '\n' << std::flush;
    }
    void OnArchieState(ArchieState) override {}
    void OnArchieResult(const ArchieResult& result, int) override {
        // A four-digit year gives ten characters and the terminating zero, as in 2004-03-09.
        // Longer numbers are cut to fit by snprintf, not written past the array.
        char date[16];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", result.modified.year,
                      result.modified.month, result.modified.day);
        m_out << EscapeField(result.name) << '\t' << EscapeField(result.host) << '\t'
              << EscapeField(result.size) << '\t' << date << '\t' << EscapeField(result.url) << '\n'
              << std::flush;
    }
    void OnArchieEnded(ArchieOutcome outcome) override { m_outcome = outcome; }

    const std::optional<ArchieOutcome>& Outcome() const { return m_outcome; }

private:
    std::ostream& m_out;
    std::ostream& m_err;
    // Empty until the query reports its end; ArchieCommand's loop runs for as long as it is.
    std::optional<ArchieOutcome> m_outcome;
};

} // namespace

int ArchieCommand(const std::string& server, const std::string& pattern, ArchieMatchMode mode,
                  int timeoutSeconds, std::ostream& out, std::ostream& err) {
    CPrintingListener listener(out, err);
    CArchieQuery query(listener);
    if (!query.Start(server, pattern, mode)) {
        err << LoadString(IDS_ARCHIE_HOST_NOT_FOUND) << '\n';
        return 1;
    }
    // Fixed once, so replies that trickle in don't extend the timeout. The steady clock keeps a
    // change of the system time from moving it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (!listener.Outcome().has_value()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        // Less than a whole millisecond left is truncated to 0 and counts as expired. The switch
        // below dereferences the outcome, so Stop has to have reported one to the listener by the
        // time it returns.
        if (left <= 0) {
            query.Stop();
            break;
        }
        // Both descriptors are asked for again on each pass, so a change made by OnReadable is
        // picked up. poll ignores an entry whose descriptor is negative.
        pollfd fds[2] = {{query.SocketFd(), POLLIN, 0}, {query.LookupFd(), POLLIN, 0}};
        // A timeout (0) or an interrupted wait (-1) reads nothing; the loop goes round and works
        // out the remaining time afresh.
        if (::poll(fds, 2, static_cast<int>(left)) > 0)
            query.OnReadable();
    }
    if (query.DistinctCount() > 0)
        err << DistinctFilesText(query.DistinctCount()) << '\n';
    switch (*listener.Outcome()) {
    case ArchieOutcome::Completed:
        return 0;
    case ArchieOutcome::HostNotFound:
    case ArchieOutcome::NotSent:
        return 1;
    case ArchieOutcome::Stopped:
        break;
    }
    return 2;
}
