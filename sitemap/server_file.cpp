#include "sitemap/server_file.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <new>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/archive.h"
#include "platform/credential_store.h"
#include "sitemap/ftp_directory_link.h"
#include "sitemap/ftp_file.h"
#include "sitemap/ftp_file_link.h"

namespace {

// A statistics sum as the file's 32-bit field holds it: what does not fit is the largest value.
std::uint32_t SaturateToU32(std::uint64_t value) {
    // A bare cast would wrap: 4294967296 would be stored as 0, whereas the clamp stores
    // 4294967295.
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(value, std::numeric_limits<std::uint32_t>::max()));
}

// A file's size field holds 32 bits. A file of 4 GiB or more has all of them set there (a reader
// that knows only that field sees "at least 4 GiB"), and its exact size goes into a trailer after
// the server object: kSizesMarker, a u32 count, then count x (path text, u64 size). Older
// readers stop before it; a site map without such a file gets no trailer, so its file is as
// it always was.
constexpr std::uint32_t kSizeAtLeast4GiB = std::numeric_limits<std::uint32_t>::max();
constexpr std::string_view kSizesMarker = "\xFFOstrello FTP sizes\xFF";
constexpr std::size_t kSmallestSizeEntry = 1 + 8; // an empty path text and the size

std::uint32_t SizeField(std::int64_t size) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(size, 0, kSizeAtLeast4GiB));
}

// Whether a size needs the trailer: more than the 32-bit field can say exactly.
bool NeedsTrailer(std::int64_t size) {
    return size > std::int64_t{kSizeAtLeast4GiB};
}

// The trailer's key of a file: its path from the root of the site map.
std::string TrailerPath(const CFTP_FileBase& file) {
    std::string path;
    if (file.GetParent())
        file.GetParent()->GetPath(path);
    return path + file.Name();
}

// Files read with all bits set in their size field: the trailer may give their exact size.
using BigFiles = std::vector<CFTP_File*>;

// Node dates in the first twelve hours of 1970 are unknown dates written by older versions.
constexpr CTime kLatestUnknownDate = 43200;

// Deeper nesting than any real server has; a file claiming more is corrupt, and reading it
// would exhaust the stack.
constexpr int kMaxFolderDepth = 4096;

CTime ReadNodeDate(CArchiveReader& in) {
    const CTime date = in.ReadTime();
    // The limit itself counts as unknown: 43200 becomes kUnknownTime, 43201 is kept.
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

void ReadFolderBody(CArchiveReader& in, CFTP_Directory& folder, int depth, BigFiles& big);

void ReadFolderEntry(CArchiveReader& in, CFTP_Directory& parent, int depth, BigFiles& big) {
    const std::uint32_t type = in.ReadU32();
    std::string name = in.ReadText();
    if (type == NODE_FOLDER) {
        auto child = std::make_unique<CFTP_Directory>(&parent, std::move(name));
        ReadFolderBody(in, *child, depth + 1, big);
        parent.AdoptFolder(std::move(child));
        return;
    }
    auto link = std::make_unique<CFTP_DirectoryLink>(&parent, std::move(name));
    ReadNodeFields(in, *link);
    link->SetStoredTarget(in.ReadText());
    parent.AdoptFolder(std::move(link));
}

void ReadFileEntry(CArchiveReader& in, CFTP_Directory& parent, BigFiles& big) {
    const std::uint32_t type = in.ReadU32();
    std::string name = in.ReadText();
    if (type == NODE_FILE) {
        auto file = std::make_unique<CFTP_File>(&parent, std::move(name));
        ReadNodeFields(in, *file);
        file->SetLocalPath(in.ReadText());
        file->SetLocalTime(in.ReadTime());
        const std::uint32_t size = in.ReadU32();
        file->SetSize(size);
        if (size == kSizeAtLeast4GiB)
            big.push_back(file.get());
        parent.AdoptFile(std::move(file));
        return;
    }
    auto link = std::make_unique<CFTP_FileLink>(&parent, std::move(name));
    ReadNodeFields(in, *link);
    link->SetTarget(in.ReadText());
    parent.AdoptFile(std::move(link));
}

void ReadFolderBody(CArchiveReader& in, CFTP_Directory& folder, int depth, BigFiles& big) {
    if (depth > kMaxFolderDepth)
        throw CArchiveFormatError("folders nested deeper than any server has");
    ReadNodeFields(in, folder);
    folder.DeleteChildren();
    // Counts are not trusted for allocation: each entry is read, and checked, in turn.
    for (std::uint32_t n = in.ReadU32(); n > 0; --n)
        ReadFolderEntry(in, folder, depth, big);
    for (std::uint32_t n = in.ReadU32(); n > 0; --n)
        ReadFileEntry(in, folder, big);
}

// Gives the files read with all size bits set their exact sizes from the trailer, if there is
// one. Bytes after the server object that are not the trailer are left unread, as before.
void ReadSizesTrailer(CArchiveReader& in, const BigFiles& big) {
    if (!in.TakeIfNext(kSizesMarker))
        return;
    const std::uint32_t count = in.ReadU32();
    if (count > in.Remaining() / kSmallestSizeEntry)
        throw CArchiveFormatError("more exact sizes than the file holds");
    std::unordered_map<std::string, CFTP_File*> byPath;
    for (CFTP_File* file : big)
        byPath.emplace(TrailerPath(*file), file);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::string path = in.ReadText();
        const std::uint64_t size = in.ReadU64();
        // A size its file's field does not stand for, or beyond 63 bits, is not taken.
        const auto found = byPath.find(path);
        if (found != byPath.end() && size <= std::uint64_t{INT64_MAX} &&
            NeedsTrailer(static_cast<std::int64_t>(size)))
            found->second->SetSize(static_cast<std::int64_t>(size));
    }
}

void WriteSizesTrailer(CArchiveWriter& out, const std::vector<const CFTP_FileBase*>& big) {
    if (big.empty())
        return;
    out.WriteBytes(kSizesMarker);
    out.WriteU32(static_cast<std::uint32_t>(big.size()));
    for (const CFTP_FileBase* file : big) {
        out.WriteText(TrailerPath(*file));
        out.WriteU64(static_cast<std::uint64_t>(file->GetSize()));
    }
}

// `big` collects the files whose sizes go into the trailer.
void WriteFolderBody(CArchiveWriter& out, const CFTP_Directory& folder,
                     std::vector<const CFTP_FileBase*>& big) {
    WriteNodeFields(out, folder);
    out.WriteU32(static_cast<std::uint32_t>(folder.Folders().Size()));
    folder.Folders().ForEach([&](const CFTP_FolderBase& child) {
        out.WriteU32(child.GetType());
        out.WriteText(child.Name());
        if (child.GetType() == NODE_FOLDER_LINK) {
            WriteNodeFields(out, child);
            out.WriteText(static_cast<const CFTP_DirectoryLink&>(child).GetTarget());
        } else {
            WriteFolderBody(out, static_cast<const CFTP_Directory&>(child), big);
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
            out.WriteU32(SizeField(child.GetSize()));
            if (NeedsTrailer(child.GetSize()))
                big.push_back(&child);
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
    BigFiles big;
    ReadFolderBody(in, server, 0, big);
    ReadSizesTrailer(in, big);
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
    std::vector<const CFTP_FileBase*> big;
    WriteFolderBody(out, server, big);
    WriteSizesTrailer(out, big);
}

} // namespace

// Reading and writing must build the same key, or a stored password is not found again. The port
// is not part of it, so servers with the same address and user name share one entry.
std::string ServerCredentialKey(const std::string& address, const std::string& userName) {
    return "ftp://" + userName + "@" + address;
}

std::string KeyPassphraseCredentialKey(const std::string& keyFile) {
    return "ssh-key:" + keyFile;
}

namespace {

// Runs `read`, telling a malformed file or exhausted memory in `result`; null then.
std::unique_ptr<CFTP_Server>
ReadServerCatching(ServerFileResult& result,
                   const std::function<void(std::unique_ptr<CFTP_Server>&)>& read) {
    try {
        std::unique_ptr<CFTP_Server> server;
        read(server);
        return server;
    } catch (const CArchiveFormatError& e) {
        result.error = ServerFileResult::Error::InvalidFormat;
        result.detail = e.what();
    } catch (const std::bad_alloc&) {
        result.error = ServerFileResult::Error::OutOfMemory;
    }
    return nullptr;
}

} // namespace

std::unique_ptr<CFTP_Server> ParseServerFile(std::span<const std::uint8_t> bytes,
                                             ServerFileResult& result) {
    result = ServerFileResult{};
    return ReadServerCatching(result, [bytes](std::unique_ptr<CFTP_Server>& server) {
        server = std::make_unique<CFTP_Server>();
        CArchiveReader in(bytes);
        ReadServer(in, *server);
    });
}

std::unique_ptr<CFTP_Server> ReadServerFile(const std::string& path, ICredentialStore* store,
                                            ServerFileResult& result) {
    result = ServerFileResult{};
    // Parsed as it is read: a large site map is never held twice, as bytes and as nodes.
    ArchiveFileRead read;
    std::unique_ptr<CFTP_Server> server =
        ReadServerCatching(result, [&](std::unique_ptr<CFTP_Server>& made) {
            read = ReadArchiveFile(path, [&made](CArchiveReader& in) {
                made = std::make_unique<CFTP_Server>();
                ReadServer(in, *made);
            });
            if (!read.ok)
                made.reset();
        });
    if (!read.ok) {
        result.error = ServerFileResult::Error::ReadFailed;
        result.detail = read.detail;
        return nullptr;
    }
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
