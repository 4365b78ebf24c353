#include "sitemap/server_file.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "common/read_whole_file.h"
#include "platform/credential_store.h"
#include "sitemap/archive.h"
#include "sitemap/ftp_directory_link.h"
#include "sitemap/ftp_file.h"
#include "sitemap/ftp_file_link.h"

namespace {

// A statistics sum as the file's 32-bit field holds it: what does not fit is the largest value.
std::uint32_t SaturateToU32(std::uint64_t value) {
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(value, std::numeric_limits<std::uint32_t>::max()));
}

// Node dates in the first twelve hours of 1970 are unknown dates written by older versions.
constexpr CTime kLatestUnknownDate = 43200;

// Deeper nesting than any real server has; a file claiming more is corrupt, and reading it
// would exhaust the stack.
constexpr int kMaxFolderDepth = 4096;

CTime ReadNodeDate(CArchiveReader& in) {
    const CTime date = in.ReadTime();
    return date <= kLatestUnknownDate ? kUnknownTime : date;
}

void ReadNodeFields(CArchiveReader& in, CFTP_Node& node) {
    // Stored directly: SetDate would re-image tree items, and nothing is shown while reading.
    const CTime date = ReadNodeDate(in);
    node.SetDescription(in.ReadText());
    node.CFTP_Node::SetDate(date);
}

void WriteNodeFields(CArchiveWriter& out, const CFTP_Node& node) {
    out.WriteTime(node.GetDate());
    out.WriteText(node.GetDescription());
}

void ReadFolderBody(CArchiveReader& in, CFTP_Directory& folder, int depth);

void ReadFolderEntry(CArchiveReader& in, CFTP_Directory& parent, int depth) {
    const std::uint32_t type = in.ReadU32();
    std::string name = in.ReadText();
    if (type == NODE_FOLDER) {
        auto child = std::make_unique<CFTP_Directory>(&parent, std::move(name));
        ReadFolderBody(in, *child, depth + 1);
        parent.AdoptFolder(std::move(child));
        return;
    }
    auto link = std::make_unique<CFTP_DirectoryLink>(&parent, std::move(name));
    ReadNodeFields(in, *link);
    link->SetStoredTarget(in.ReadText());
    parent.AdoptFolder(std::move(link));
}

void ReadFileEntry(CArchiveReader& in, CFTP_Directory& parent) {
    const std::uint32_t type = in.ReadU32();
    std::string name = in.ReadText();
    if (type == NODE_FILE) {
        auto file = std::make_unique<CFTP_File>(&parent, std::move(name));
        ReadNodeFields(in, *file);
        file->SetLocalPath(in.ReadText());
        file->SetLocalTime(in.ReadTime());
        file->SetSize(in.ReadU32());
        parent.AdoptFile(std::move(file));
        return;
    }
    auto link = std::make_unique<CFTP_FileLink>(&parent, std::move(name));
    ReadNodeFields(in, *link);
    link->SetTarget(in.ReadText());
    parent.AdoptFile(std::move(link));
}

void ReadFolderBody(CArchiveReader& in, CFTP_Directory& folder, int depth) {
    if (depth > kMaxFolderDepth)
        throw CArchiveFormatError("folders nested deeper than any server has");
    ReadNodeFields(in, folder);
    folder.DeleteChildren();
    // Counts are not trusted for allocation: each entry is read, and checked, in turn.
    for (std::uint32_t n = in.ReadU32(); n > 0; --n)
        ReadFolderEntry(in, folder, depth);
    for (std::uint32_t n = in.ReadU32(); n > 0; --n)
        ReadFileEntry(in, folder);
}

void WriteFolderBody(CArchiveWriter& out, const CFTP_Directory& folder) {
    WriteNodeFields(out, folder);
    out.WriteU32(static_cast<std::uint32_t>(folder.Folders().Size()));
    folder.Folders().ForEach([&](const CFTP_FolderBase& child) {
        out.WriteU32(child.GetType());
        out.WriteText(child.Name());
        if (child.GetType() == NODE_FOLDER_LINK) {
            WriteNodeFields(out, child);
            out.WriteText(static_cast<const CFTP_DirectoryLink&>(child).GetTarget());
        } else {
            WriteFolderBody(out, static_cast<const CFTP_Directory&>(child));
        }
    });
    out.WriteU32(static_cast<std::uint32_t>(folder.Files().Size()));
    folder.Files().ForEach([&](const CFTP_FileBase& child) {
        out.WriteU32(child.GetType());
        out.WriteText(child.Name());
        WriteNodeFields(out, child);
        if (child.GetType() == NODE_FILE_LINK) {
            out.WriteText(static_cast<const CFTP_FileLink&>(child).GetTarget());
        } else {
            out.WriteText(child.GetLocalPath());
            out.WriteTime(child.GetLocalTime());
            out.WriteU32(child.GetSize());
        }
    });
}

void ReadServer(CArchiveReader& in, CFTP_Server& server) {
    server.Statistics().clear();
    ServerSettings& settings = server.Settings();
    settings.address = in.ReadText();
    settings.userName = in.ReadText();
    settings.password = in.ReadText();
    settings.port = in.ReadU32();
    settings.downloadDirectory = in.ReadText();
    settings.refreshDays = in.ReadU32();
    settings.transferType = in.ReadU32();
    settings.confirmTransfers = in.ReadU32();
    server.SetOpenedAt(CurrentTime());
    const std::uint32_t count = in.ReadU32();
    if (count > in.Remaining() / 12)
        throw CArchiveFormatError("more statistics records than the file holds");
    for (std::uint32_t i = 0; i < count; ++i) {
        TransferStatistic record;
        record.openedAt = in.ReadTime();
        record.bytes = in.ReadU32();
        record.seconds = in.ReadU32();
        server.Statistics().push_back(record);
    }
    ReadFolderBody(in, server, 0);
}

void WriteServer(CArchiveWriter& out, const CFTP_Server& server) {
    const ServerSettings& settings = server.Settings();
    out.WriteText(settings.address);
    out.WriteText(settings.userName);
    out.WriteText(std::string()); // the password lives in the credential store
    out.WriteU32(settings.port);
    out.WriteText(settings.downloadDirectory);
    out.WriteU32(settings.refreshDays);
    out.WriteU32(settings.transferType);
    out.WriteU32(settings.confirmTransfers);
    out.WriteU32(static_cast<std::uint32_t>(server.Statistics().size()));
    for (const TransferStatistic& record : server.Statistics()) {
        out.WriteTime(record.openedAt);
        out.WriteU32(SaturateToU32(record.bytes));
        out.WriteU32(SaturateToU32(record.seconds));
    }
    WriteFolderBody(out, server);
}

} // namespace

std::string ServerCredentialKey(const std::string& address, const std::string& userName) {
    return "ftp://" + userName + "@" + address;
}

std::unique_ptr<CFTP_Server> ParseServerFile(std::span<const std::uint8_t> bytes,
                                             ServerFileResult& result) {
    result = ServerFileResult{};
    try {
        auto server = std::make_unique<CFTP_Server>();
        CArchiveReader in(bytes);
        ReadServer(in, *server);
        return server;
    } catch (const CArchiveFormatError& e) {
        result.error = ServerFileResult::Error::InvalidFormat;
        result.detail = e.what();
    } catch (const std::bad_alloc&) {
        result.error = ServerFileResult::Error::OutOfMemory;
    }
    return nullptr;
}

std::unique_ptr<CFTP_Server> ReadServerFile(const std::string& path, ICredentialStore* store,
                                            ServerFileResult& result) {
    result = ServerFileResult{};
    std::vector<std::uint8_t> bytes;
    try {
        if (!ReadWholeFile(path, bytes, result.detail)) {
            result.error = ServerFileResult::Error::ReadFailed;
            return nullptr;
        }
    } catch (const std::bad_alloc&) {
        result.error = ServerFileResult::Error::OutOfMemory;
        return nullptr;
    }
    std::unique_ptr<CFTP_Server> server = ParseServerFile(bytes, result);
    if (!server || store == nullptr)
        return server;
    ServerSettings& settings = server->Settings();
    if (settings.password.empty()) {
        const auto outcome = store->Read(ServerCredentialKey(settings.address, settings.userName),
                                         settings.password);
        if (outcome.status == ICredentialStore::Status::Unavailable) {
            settings.password.clear();
            result.password = ServerFileResult::Password::NotLoaded;
            result.detail = outcome.error;
        }
    }
    return server;
}

ServerFileResult WriteServerFile(const CFTP_Server& server, const std::string& path,
                                 ICredentialStore* store) {
    ServerFileResult result;
    const ServerSettings& settings = server.Settings();
    if (!settings.password.empty()) {
        ICredentialStore::Outcome outcome{ICredentialStore::Status::Unavailable,
                                          "no credential store"};
        if (store)
            outcome = store->Write(ServerCredentialKey(settings.address, settings.userName),
                                   settings.password);
        if (!outcome.ok()) {
            result.password = ServerFileResult::Password::NotStored;
            result.detail = outcome.error;
        }
    }

    const ArchiveFileWrite written =
        WriteArchiveFile(path, [&server](CArchiveWriter& out) { WriteServer(out, server); });
    if (written.error == ArchiveFileWrite::Error::OutOfMemory) {
        result.error = ServerFileResult::Error::OutOfMemory;
    } else if (written.error == ArchiveFileWrite::Error::WriteFailed) {
        result.error = ServerFileResult::Error::WriteFailed;
        result.detail = written.detail;
        result.code = written.code;
    }
    return result;
}
