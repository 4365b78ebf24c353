/*
 * Dumps or copies server files and macro files, and shows how a saved listing parses. The dump and
 * copy commands first load their input into memory and stop with a message on `err` if that fails,
 * so an unreadable file starts no output. The listing command works through its file in chunks and
 * prints as it goes, so lines may already be out when it fails. The commands that print finish by
 * testing the stream, so a failed write to `out` also gives status 1.
 */
#include "apps/navlo-tool/tool_commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <vector>

#include "common/escape_field.h"
#include "common/file_error.h"
#include "common/line_buffer.h"
#include "common/listing_line.h"
#include "common/string_table.h"
#include "macro/macro_dump.h"
#include "macro/macro_file.h"
#include "sitemap/server_document_file.h"
#include "sitemap/site_map_dump.h"

namespace {

void Report(std::ostream& err, unsigned message, const std::string& detail) {
    err << LoadString(message);
    if (!detail.empty())
        err << " (" << detail << ")";
    err << '\n';
}

void PrintListingLine(CListingLine& parser, const std::string& line, std::ostream& out) {
    // Classify leaves the fields of the line in the parser, and the accessors below read them
    // back. They are used only after an Entry verdict and before the next line is classified.
    switch (parser.Classify(line)) {
    case ListingVerdict::Invalid:
        out << "invalid\n";
        return;
    case ListingVerdict::Skip:
        out << "skip\n";
        return;
    case ListingVerdict::Entry:
        break;
    }
    // The last column is a dash for entries that are not links, so a script finds six columns on
    // each entry line.
    out << parser.Type() << '\t' << parser.LinksOrSize() << '\t' << parser.Size() << '\t'
        << parser.Date() << '\t' << EscapeField(parser.Name()) << '\t'
        << (parser.Type() == 'l' ? EscapeField(parser.LinkTarget()) : "-") << '\n';
}

// A macro file that cannot be read: the program's own message, naming the file.
void ReportMacroRead(std::ostream& err, const MacroFileResult& result, const std::string& path) {
    switch (result.error) {
    case MacroFileResult::Error::NotOpened:
        Report(err, IDS_ERROR_READING_FILE, path + ": " + result.detail);
        return;
    case MacroFileResult::Error::OutOfMemory:
        Report(err, IDS_OUT_OF_MEMORY, path);
        return;
    // Whatever is neither a failed open nor lack of memory is reported as a corrupt file. This
    // message takes the path inside its text, so it cannot go through Report, which only appends a
    // detail.
    default:
        err << FormatString(IDS_MACROS_CORRUPT, {path});
        if (!result.detail.empty())
            err << " (" << result.detail << ")";
        err << '\n';
    }
}

} // namespace

int DumpServerCommand(const std::string& path, std::ostream& out, std::ostream& err,
                      const IProfile* profile) {
    ServerFileResult result;
    // Dumping needs no password, so no credential store is passed and the password result is not
    // looked at.
    const auto server = ReadServerFile(path, nullptr, result);
    if (!server) {
        Report(err, ServerFileMessage(result.error, false), result.detail);
        return 1;
    }
    DumpSiteMap(*server, out, profile);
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
    // Only a notice: the copy goes on without the stored password.
    if (read.password == ServerFileResult::Password::NotLoaded)
        Report(err, IDS_PASSWORD_NOT_LOADED, read.detail);
    const ServerFileResult written = WriteServerFile(*server, out, store);
    if (!written.ok()) {
        Report(err, ServerFileMessage(written.error, true, written.code), written.detail);
        return 1;
    }
    if (written.password == ServerFileResult::Password::NotStored) {
        Report(err, IDS_PASSWORD_NOT_STORED, written.detail);
        // The output file has been written at this point; 2 lets a script tell a missing password
        // from a failed copy.
        return 2;
    }
    return 0;
}

int ParseListingCommand(const std::string& path, std::ostream& out, std::ostream& err) {
    // The deleter closes the file on every return below. unique_ptr does not call it for a null
    // pointer, so a failed open needs no special care.
    const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        Report(err, IDS_ERROR_READING_FILE, path + ": " + std::strerror(errno));
        return 1;
    }
    // Lives outside the read loop because a line may straddle two chunks: its start waits in the
    // buffer until the next Feed brings the rest.
    CLineBuffer buffer;
    CListingLine parser;
    std::vector<char> chunk(64 * 1024);
    std::string line;
    // fread gives 0 at the end of the file and also on an error, so the loop ends the same way for
    // both and ferror tells them apart afterwards.
    while (const std::size_t count = std::fread(chunk.data(), 1, chunk.size(), file.get())) {
        // The line buffer drops a chunk holding a NUL byte; say so rather than skip it unseen.
        if (!buffer.Feed(chunk.data(), count)) {
            // Lines from earlier chunks have been printed by now; only the status and this message
            // show that the listing is incomplete.
            Report(err, IDS_INVALID_FILE_FORMAT, path + ": NUL byte");
            return 1;
        }
        // Takes out the complete lines before more data is fed; an unfinished last line stays
        // behind.
        while (buffer.NextLine(line))
            PrintListingLine(parser, line, out);
    }
    // Comes before the flush, so that a line cut short by a read error is not printed as if it
    // were whole.
    if (std::ferror(file.get())) {
        Report(err, IDS_ERROR_READING_FILE, path + ": " + std::strerror(errno));
        return 1;
    }
    // A listing ends with its data: a last line without a line end is still a line.
    if (buffer.Flush(line))
        PrintListingLine(parser, line, out);
    return out.good() ? 0 : 1;
}

int DumpMacrosCommand(const std::string& path, std::ostream& out, std::ostream& err) {
    MacroFileResult result;
    const MacroList macros = ReadMacroFile(path, result);
    // Tested before the list is used: an empty list alone does not show whether the file had no
    // macros or could not be read.
    if (!result.ok()) {
        ReportMacroRead(err, result, path);
        return 1;
    }
    DumpMacros(macros, out);
    return out.good() ? 0 : 1;
}

int CopyMacrosCommand(const std::string& in, const std::string& out, std::ostream& err) {
    MacroFileResult read;
    const MacroList macros = ReadMacroFile(in, read);
    // The output file is not touched until the input has been read in full, so a bad input leaves
    // an existing output as it was.
    if (!read.ok()) {
        ReportMacroRead(err, read, in);
        return 1;
    }
    const MacroFileResult written = WriteMacroFile(macros, out);
    if (!written.ok()) {
        // The message is chosen from the error code of the write, and the output path is put
        // before the detail to show which of the two files failed.
        Report(err, WriteErrorMessage(written.code, IDS_ERROR_WRITING_FILE),
               out + ": " + written.detail);
        return 1;
    }
    return 0;
}
