/*
 * Reads a server document and either prints its site map or writes it to another path. Failures
 * become string-table messages on err, with any detail in brackets, and a nonzero exit status. The
 * copy hands the same credential store to the read and then to the write; a password problem on
 * either side is reported without undoing the copy.
 */
#include "shell/tool/tool_commands.h"

#include <ostream>

#include "common/string_table.h"
#include "sitemap/server_document_file.h"
#include "sitemap/site_map_dump.h"

namespace {

void Report(std::ostream& err, unsigned message, const std::string& detail) {
    err << LoadString(message);
    if (!detail.empty())
        err << " (" << detail << ")";
    err << '\n';
}

} // namespace

int DumpServerCommand(const std::string& path, std::ostream& out, std::ostream& err) {
    ServerFileResult result;
    const auto server = ReadServerFile(path, nullptr, result);
    // No credential store is passed: a dump runs without the application object that the store
    // needs.
    if (!server) {
        Report(err, ServerFileMessage(result.error, false), result.detail);
        return 1;
    }
    DumpSiteMap(*server, out);
    return out.good() ? 0 : 1;
}

int CopyServerCommand(const std::string& in, const std::string& out, ICredentialStore* store,
                      std::ostream& err) {
    ServerFileResult read;
    const auto server = ReadServerFile(in, store, read);
    if (!server) {
        Report(err, ServerFileMessage(read.error, false), read.detail);
        return 1;
    }
    // Only a warning: the copy goes on, and still ends with 0 if the write succeeds.
    if (read.password == ServerFileResult::Password::NotLoaded)
        Report(err, IDS_PASSWORD_NOT_LOADED, read.detail);
    const ServerFileResult written = WriteServerFile(*server, out, store);
    if (!written.ok()) {
        Report(err, ServerFileMessage(written.error, true), written.detail);
        return 1;
    }
    // OUT has been written by now, so this gets 2 rather than the 1 of a failed write.
    if (written.password == ServerFileResult::Password::NotStored) {
        Report(err, IDS_PASSWORD_NOT_STORED, written.detail);
        return 2;
    }
    return 0;
}
