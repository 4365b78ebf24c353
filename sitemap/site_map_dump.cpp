/*
 * Turns a server and its tree of nodes into text lines. The server, choices and statistics lines
 * go straight to the stream, while the nodes are first gathered by a recursive walk, then sorted
 * by path and written. The order in which folders hold their children therefore does not set the
 * order of the output.
 */
#include "sitemap/site_map_dump.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/escape_field.h"
#include "sitemap/ftp_directory_link.h"
#include "sitemap/ftp_file_link.h"
#include "sitemap/ftp_server.h"
#include "sitemap/server_choices.h"

namespace {

// The path is kept unescaped so that the sort compares the real names; it is escaped only when
// written.
struct NodeLine {
    std::string path;
    std::string rest; // everything after the path, TAB first
};

// Appends seven fields in a fixed order, with "-" where the node's kind has no such value, so
// columns line up across kinds. A file link gives F, date, description, three dashes and its
// target.
void AddNode(std::vector<NodeLine>& lines, std::string path, const CFTP_Node& node) {
    std::string rest;
    auto field = [&rest](const std::string& value) {
        rest += '\t';
        rest += value;
    };
    const char* kind = "s";
    std::string size = "-", localTime = "-", localPath = "-", target = "-";
    switch (node.GetType()) {
    case NODE_SERVER:
        kind = "s";
        break;
    case NODE_FOLDER:
        kind = "d";
        break;
    case NODE_FOLDER_LINK:
        kind = "D";
        target = EscapeField(static_cast<const CFTP_DirectoryLink&>(node).GetTarget());
        break;
    case NODE_FILE_LINK:
        kind = "F";
        target = EscapeField(static_cast<const CFTP_FileLink&>(node).GetTarget());
        break;
    case NODE_FILE: {
        const auto& file = static_cast<const CFTP_FileBase&>(node);
        kind = "f";
        size = std::to_string(file.GetSize());
        localTime = std::to_string(file.GetLocalTime());
        localPath = EscapeField(file.GetLocalPath());
        break;
    }
    }
    field(kind);
    field(std::to_string(node.GetDate()));
    field(EscapeField(node.GetDescription()));
    field(size);
    field(localTime);
    field(localPath);
    field(target);
    lines.push_back({std::move(path), std::move(rest)});
}

// `path` must end in a slash, as names are appended directly: "/" and folder "pub" give "/pub/",
// and a file "a.txt" in it "/pub/a.txt". A folder link gets its own line but is not entered, since
// it is no CFTP_Directory.
void AddFolder(std::vector<NodeLine>& lines, const std::string& path,
               const CFTP_Directory& folder) {
    folder.Folders().ForEach([&](const CFTP_FolderBase& child) {
        const std::string childPath = path + child.Name() + "/";
        AddNode(lines, childPath, child);
        if (child.GetType() == NODE_FOLDER)
            AddFolder(lines, childPath, static_cast<const CFTP_Directory&>(child));
    });
    folder.Files().ForEach(
        [&](const CFTP_FileBase& child) { AddNode(lines, path + child.Name(), child); });
}

} // namespace

void DumpSiteMap(const CFTP_Server& server, std::ostream& out, const IProfile* profile) {
    const ServerSettings& s = server.Settings();
    // The port is written as stored, so a 0 stays 0 here although the choices key below uses 21.
    out << "server\t" << EscapeField(s.address) << '\t' << EscapeField(s.userName) << '\t' << s.port
        << '\t' << EscapeField(s.downloadDirectory) << '\t' << s.refreshDays << '\t'
        << s.transferType << '\t' << s.confirmTransfers << '\n';
    // Keyed as the document keys them: a port of 0 connects to 21.
    const std::string key = ServerChoicesKey(s.userName, s.address, s.port ? s.port : 21);
    if (profile && HasServerChoices(*profile, key)) {
        const ServerChoices c = LoadServerChoices(*profile, key, {});
        out << "choices\t" << DataModeName(c.dataMode) << '\t' << TlsModeName(c.tls) << '\t'
            << (c.acceptedCertificate.empty() ? "-" : EscapeField(c.acceptedCertificate)) << '\t'
            << ProtocolName(c.protocol) << '\n';
    }
    for (const TransferStatistic& record : server.Statistics())
        out << "stat\t" << record.openedAt << '\t' << record.bytes << '\t' << record.seconds
            << '\n';

    std::vector<NodeLine> lines;
    // AddFolder writes only what is inside a folder, so the root needs its own line.
    AddNode(lines, "/", server);
    AddFolder(lines, "/", server);
    // A folder's path is a prefix of its contents' paths, so it comes before them, and the root
    // comes first. The order is by bytes: "/pub-old/" precedes "/pub/" because '-' is less than
    // '/'.
    std::sort(lines.begin(), lines.end(),
              [](const NodeLine& a, const NodeLine& b) { return a.path < b.path; });
    for (const NodeLine& line : lines)
        out << EscapeField(line.path) << line.rest << '\n';
}
