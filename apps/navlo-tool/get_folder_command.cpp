/*
 * Downloads a remote folder named by an FTP address and reports the result for scripts. The
 * arguments are checked before the fetch starts; CFolderFetcher then does the transfer and hands
 * queue items back through a callback, which PrintEnded turns into lines on `out`. Folders that
 * could not be listed are added to `out` after the fetch, and the summary goes to `err`. The exit
 * status comes from the same result, tested in the order connected, listed, failures.
 */
#include <iostream>

#include "apps/navlo-tool/tool_commands.h"
#include "common/ftp_url.h"
#include "common/string_table.h"
#include "transfer/get_folder.h"

namespace {

// A password an anonymous login gives as a courtesy.
constexpr const char* kAnonymousPassword = "navlo@";

// One line per file as it ends, in the form scripts read.
void PrintEnded(const QueueItem& item, std::ostream& out) {
    switch (item.state) {
    case QueueItemState::Done:
        out << "OK " << item.remotePath << ' ' << item.bytes << '\n';
        break;
    case QueueItemState::Failed:
        out << "FAILED " << item.remotePath << ' ' << item.error << '\n';
        break;
    case QueueItemState::Skipped:
        out << "SKIPPED " << item.remotePath << '\n';
        break;
    // An item in another state has not ended, so it gets no line.
    default:
        return;
    }
    // Flushed line by line, so that a script reading a pipe sees a file's result when it ends and
    // not when the buffer fills.
    out << std::flush;
}

} // namespace

int GetFolderCommand(const std::string& address, const std::string& localFolder, int parallel,
                     std::ostream& out, std::ostream& err) {
    // GetFolder passes 0 for text that is not a number, so this check refuses that as well.
    if (parallel < 1 || parallel > 10) {
        err << LoadString(IDS_QUEUE_BAD_PARALLEL) << '\n';
        return 2;
    }
    const auto url = ParseFtpUrl(address);
    if (!url || url->scheme != UrlScheme::Ftp || url->host.empty() || localFolder.empty()) {
        err << FormatString(IDS_QUEUE_BAD_ADDRESS, {address}) << '\n';
        return 2;
    }
    QueueServer server;
    server.host = url->host;
    server.port = PortOf(*url);
    server.password = kAnonymousPassword;
    // The address carries the path percent-encoded, but the fetcher is given the plain name:
    // /pub/My%20Files/ becomes /pub/My Files/. An address without a path means the root.
    const std::string folder = PercentDecode(url->path.empty() ? "/" : url->path);
    GetFolderOptions options;
    options.parallel = parallel;
    CFolderFetcher fetcher;
    const GetFolderResult result =
        fetcher.Fetch(server, folder, localFolder, options,
                      [&out](const QueueItem& item) { PrintEnded(item, out); });
    if (!result.connected) {
        err << FormatString(IDS_QUEUE_NO_CONNECTION, {FormatFtpUrl(*url)}) << '\n';
        return 2;
    }
    if (!result.listed) {
        err << FormatString(IDS_QUEUE_FOLDER_NOT_LISTED, {folder}) << '\n';
        return 1;
    }
    // These folders never became file items, so the callback could not report them. The slash
    // after the path tells them from files.
    for (const std::string& unlisted : result.unlistableFolders)
        out << "FAILED " << unlisted << "/ "
            << FormatString(IDS_QUEUE_FOLDER_NOT_LISTED, {unlisted}) << '\n';
    const auto& s = result.summary;
    err << FormatString(IDS_QUEUE_SUMMARY, {std::to_string(s.done), std::to_string(s.failed),
                                            std::to_string(s.skipped), std::to_string(s.bytes),
                                            std::to_string(result.limit)})
        << '\n';
    // Skipped files do not count as failures, so running the command again over a complete copy
    // gives 0.
    return s.failed == 0 && result.unlistableFolders.empty() ? 0 : 1;
}
