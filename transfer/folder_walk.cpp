/*
 * Walks a remote folder tree depth first through an IFolderLister and gathers the files to fetch
 * and the local folders to make. Each folder is followed under two paths: the one it was reached
 * by, used for listing and fetching, and the real one with links resolved, used to detect loops.
 * Loop checks compare plain strings, so real paths have to be in the form NormalRemotePath gives.
 */
#include "transfer/folder_walk.h"

#include <set>
#include <sstream>

#include "common/local_names.h"

namespace {

// The root already ends in a slash; joining it like the others would give "//name".
std::string JoinRemote(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// `path` is `folder` or lies inside it.
bool Within(const std::string& path, const std::string& folder) {
    return path == folder || folder == "/" ||
           (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
            path[folder.size()] == '/');
}

// Holds the state of one walk; the set of walked folders is never cleared, so a new walk needs a
// new walker.
class CWalker {
public:
    CWalker(IFolderLister& lister, FolderWalk& walk) : m_lister(lister), m_walk(walk) {}

    // `real`: where the folder truly is (a link's target), to see links that lead back.
    bool Walk(const std::string& remote, const std::string& real, const std::string& local,
              std::vector<std::string>& above) {
        const auto entries = m_lister.List(remote);
        if (!entries)
            return false;
        // Recorded only after the listing worked, so a false return leaves the result, the set and
        // `above` as they were. The caller relies on that.
        m_walked.insert(real);
        above.push_back(real);
        for (const RemoteEntry& entry : *entries) {
            if (entry.name.empty() || entry.name == "." || entry.name == "..")
                continue;
            const std::string path = JoinRemote(remote, entry.name);
            const std::string localPath = JoinLocalPath(local, SafeLocalFileName(entry.name));
            if (entry.type == 'f') {
                m_walk.files.push_back({path, localPath, entry.size, entry.date});
                continue;
            }
            // A relative link target counts from the real folder: "../b" in "/a/c" becomes "/a/b".
            const std::string realPath = entry.type == 'd' ? JoinRemote(real, entry.name)
                                         : !entry.target.empty() && entry.target[0] == '/'
                                             ? NormalRemotePath(entry.target)
                                             : NormalRemotePath(JoinRemote(real, entry.target));
            if (entry.type == 'l' && LeadsBack(realPath, above))
                continue;
            // Added before going down, so that parents come before their children.
            m_walk.localFolders.push_back(localPath);
            const std::size_t folders = m_walk.localFolders.size();
            if (Walk(path, realPath, localPath, above))
                continue;
            // The failed walk added nothing, so this takes back just the one folder.
            m_walk.localFolders.resize(folders - 1);
            if (entry.type == 'l')
                m_walk.files.push_back({path, localPath, -1, entry.date}); // a link to a file
            else
                m_walk.unlistableFolders.push_back(path);
        }
        above.pop_back();
        return true;
    }

private:
    // Being walked already is not enough to test: from "/pub/tree" a link to "/pub" is new, yet
    // walking it would lead into the tree again. Hence the check for folders above that lie inside
    // the target.
    bool LeadsBack(const std::string& real, const std::vector<std::string>& above) const {
        if (m_walked.count(real))
            return true;
        for (const std::string& folder : above)
            if (Within(folder, real))
                return true;
        return false;
    }

    IFolderLister& m_lister;
    FolderWalk& m_walk;
    std::set<std::string> m_walked;
};

} // namespace

// A ".." at the root is dropped, and the result starts with a slash: "/a/./b//../c/" gives "/a/c",
// "a" gives "/a", and "" gives "/".
std::string NormalRemotePath(const std::string& path) {
    std::vector<std::string> parts;
    std::stringstream in(path);
    std::string part;
    while (std::getline(in, part, '/')) {
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string out;
    for (const std::string& p : parts)
        out += "/" + p;
    return out.empty() ? "/" : out;
}

FolderWalk WalkFolder(IFolderLister& lister, const std::string& remoteFolder,
                      const std::string& localFolder) {
    FolderWalk walk;
    CWalker walker(lister, walk);
    std::vector<std::string> above;
    // Normalised so that the top can be compared with link targets.
    const std::string top = NormalRemotePath(remoteFolder);
    walk.listed = walker.Walk(top, top, localFolder, above);
    return walk;
}
