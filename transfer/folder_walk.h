#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One entry of a remote folder's listing.
struct RemoteEntry {
    std::string name;
    char type = 'f'; // 'd' folder, 'f' file, 'l' link
    std::int64_t size = -1;
    std::int32_t date = 0; // seconds since 1970; 0 unknown
    std::string target;    // a link's target
};

// Lists remote folders for a walk.
class IFolderLister {
public:
    virtual ~IFolderLister() = default;
    // The folder's entries; nothing when it cannot be listed (not a folder, refused).
    virtual std::optional<std::vector<RemoteEntry>> List(const std::string& remoteFolder) = 0;
};

// A file a walk found, and where its copy goes.
struct WalkedFile {
    std::string remotePath;
    std::string localPath;
    std::int64_t size = -1;
    std::int32_t date = 0;
};

struct FolderWalk {
    std::vector<WalkedFile> files;
    std::vector<std::string> localFolders;      // to make before the files arrive, parents first
    std::vector<std::string> unlistableFolders; // below the top, could not be listed
    bool listed = false;                        // the top folder itself could be listed
};

// The whole subtree of `remoteFolder`, mirrored under `localFolder`: each remote name made
// safe as a local one. A link is tried as a folder (and taken for a file when it cannot be
// listed); one that leads to the walk's own folders above it, or somewhere already walked, is
// left out, so every folder is walked once at most.
FolderWalk WalkFolder(IFolderLister& lister, const std::string& remoteFolder,
                      const std::string& localFolder);

// A remote path with "." and ".." worked out and no trailing "/" (the root stays "/").
std::string NormalRemotePath(const std::string& path);
