/*
 * Runs the catalogue subcommands on a catalogue the caller has already opened. CatalogueCommand
 * picks the branch by the first argument and passes the rest on; adding and searching have their
 * own functions, while listing, removing and renaming servers are done in place. Records go to
 * `out` with their text escaped, messages to `err`. Bad arguments come back as 64 without the
 * usage text, which is left to the caller, and a failing catalogue comes back as 2 with its own
 * error text in the message.
 */
#include <filesystem>
#include <ostream>

#include "apps/navlo-tool/tool_commands.h"
#include "catalogue/catalogue.h"
#include "catalogue/catalogue_matcher.h"
#include "catalogue/catalogue_url.h"
#include "common/escape_field.h"
#include "sitemap/server_file.h"

namespace {

// main compares the status with a literal 64 to decide whether to print the usage text, so the two
// values have to change together.
constexpr int kUsage = 64;

// A server named as HOST[:PORT] or by a server file of it.
std::optional<CatalogueServer> NamedServer(const std::string& text, std::ostream& err) {
    // The size test asks for at least one character before the ending, and the comparison is
    // case-sensitive. A host called ftp.svr is still accepted as a host: when no regular file has
    // that name, the text falls through to ParseCatalogueServer.
    if (text.size() > 4 && text.compare(text.size() - 4, 4, ".svr") == 0 &&
        std::filesystem::is_regular_file(text)) {
        ServerFileResult result;
        const std::unique_ptr<CFTP_Server> server = ReadServerFile(text, nullptr, result);
        if (!server) {
            err << "Cannot read " << text << "\n";
            return std::nullopt;
        }
        const ServerSettings& s = server->Settings();
        // A port of 0 in the settings is replaced by 21, the standard FTP port, so the result
        // names a definite port.
        return CatalogueServer{s.address, s.port ? s.port : 21};
    }
    std::optional<CatalogueServer> server = ParseCatalogueServer(text);
    if (!server)
        err << "Not a server: " << text << "\n";
    return server;
}

int Add(CCatalogue& catalogue, const std::vector<std::string>& files, std::ostream& out,
        std::ostream& err) {
    // Once set to 1 by an unreadable file it stays 1, even when later files are added.
    int status = 0;
    for (const std::string& file : files) {
        ServerFileResult result;
        const std::unique_ptr<CFTP_Server> server = ReadServerFile(file, nullptr, result);
        if (!server || server->Settings().address.empty()) {
            // Two cases share this message: the file could not be read, or it was read but has an
            // empty address and so nothing to be catalogued under. Only the second gets the extra
            // words.
            err << "Cannot read " << file << (server ? ": it names no server" : "") << "\n";
            status = 1;
            continue;
        }
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
        CatalogueSaveCounts counts;
        // The absolute path keeps the entry meaningful from another working directory:
        // ../maps/a.svr given in /home/u/work becomes /home/u/maps/a.svr. The normalising is done
        // on the text alone, without resolving links. If the absolute path cannot be formed, the
        // name is used as given.
        if (!catalogue.SaveSiteMap(*server, ec ? file : absolute.lexically_normal().string(),
                                   &counts)) {
            err << "Cannot add " << file << " to the catalogue: " << catalogue.Error() << "\n";
            // Unlike an unreadable file, a catalogue failure ends the run at once. Files before
            // this one have already been saved and printed.
            return 2;
        }
        out << EscapeField(file) << '\t' << counts.rowsWritten << '\n';
    }
    return status;
}

int Find(CCatalogue& catalogue, std::vector<std::string> arguments, std::ostream& out,
         std::ostream& err) {
    CatalogueQuery query;
    std::string limit;
    // Options are taken out first, wherever they stand, so that exactly one argument, the pattern,
    // must remain. This is why the arguments are received by value.
    if (!TakeToolOption(arguments, "--description", query.words) ||
        !TakeToolOption(arguments, "--server", query.server) ||
        !TakeToolOption(arguments, "--limit", limit) || arguments.size() != 1)
        return kUsage;
    if (!limit.empty()) {
        // Nine digits at most keep std::stoul in range: 999999999 is the largest limit. The digit
        // test runs before the conversion, so stoul meets neither a sign nor letters, and 0 or 000
        // is refused. Without the option the query keeps its own default limit.
        if (limit.size() > 9 || limit.find_first_not_of("0123456789") != std::string::npos ||
            std::stoul(limit) == 0)
            return kUsage;
        query.limit = std::stoul(limit);
    }
    query.named = arguments[0];
    std::vector<CatalogueHit> hits;
    if (!catalogue.Find(query, hits)) {
        err << "Cannot search the catalogue: " << catalogue.Error() << "\n";
        return 2;
    }
    for (const CatalogueHit& hit : hits) {
        // A folder has no size to show, so its column holds a dash and the number of columns stays
        // the same.
        const bool folder = hit.row.kind == 'd' || hit.row.kind == 'D';
        out << EscapeField(CatalogueHitUrl(hit)) << '\t'
            << (folder ? std::string("-") : std::to_string(hit.row.size)) << '\t'
            << EscapeField(hit.row.description) << '\n';
    }
    return hits.empty() ? 1 : 0;
}

} // namespace

int CatalogueCommand(CCatalogue& catalogue, const std::vector<std::string>& arguments,
                     std::ostream& out, std::ostream& err) {
    if (arguments.empty())
        return kUsage;
    const std::string& command = arguments[0];
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    // `add` without files matches no branch and ends at the last return as a usage error, as do
    // `servers` with extra arguments and `remove` or `rename` with the wrong number.
    if (command == "add" && !rest.empty())
        return Add(catalogue, rest, out, err);
    if (command == "find")
        return Find(catalogue, rest, out, err);
    if (command == "servers" && rest.empty()) {
        std::vector<CatalogueServer> servers;
        if (!catalogue.Servers(servers)) {
            err << "Cannot read the catalogue: " << catalogue.Error() << "\n";
            return 2;
        }
        for (const CatalogueServer& server : servers)
            out << EscapeField(CatalogueServerName(server)) << '\n';
        return 0;
    }
    if ((command == "remove" && rest.size() == 1) || (command == "rename" && rest.size() == 2)) {
        const std::optional<CatalogueServer> server = NamedServer(rest[0], err);
        // For remove this is just a copy of the first server, so that one check serves both
        // commands. For rename both names are read before the check, so if both are bad both are
        // reported.
        const std::optional<CatalogueServer> to =
            command == "rename" ? NamedServer(rest[1], err) : server;
        if (!server || !to)
            return kUsage;
        bool found = false;
        const bool ok = command == "remove" ? catalogue.RemoveServer(*server, found)
                                            : catalogue.RenameServer(*server, *to, found);
        if (!ok) {
            err << "Cannot change the catalogue: " << catalogue.Error() << "\n";
            return 2;
        }
        // The catalogue worked but did not have the server, which is status 1 and not the 2 of a
        // catalogue failure.
        if (!found)
            err << CatalogueServerName(*server) << " is not in the catalogue\n";
        return found ? 0 : 1;
    }
    return kUsage;
}
