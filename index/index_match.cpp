#include "index/index_match.h"

#include <algorithm>
#include <string_view>

#include "index/index_format.h"
#include "sitemap/ftp_directory.h"
#include "sitemap/ftp_file_base.h"

namespace {

constexpr int kScoreFolders = 70;
constexpr int kScoreFoldersRanOut = 40;
constexpr int kScoreSomeFolders = 30;
constexpr int kScoreNameEnd = 60;

bool IsWildcard(char c) {
    return kIndexWildcards.find(c) != std::string_view::npos;
}

std::string FolderName(const CFTP_Node& folder) {
    std::string name;
    folder.GetName(name);
    return UpperAscii(name);
}

// Takes off the end of `rest` the names of the file's folders, innermost first, for as long as
// they fit: 70 when the whole of it is used, 40 when the folders ran out first, else the number
// of folders taken (at most 30).
int ScoreFolderPrefix(std::string rest, const CFTP_Directory* folder) {
    int count = 0;
    while (!rest.empty() && folder != nullptr) {
        const std::string name = FolderName(*folder);
        if (!std::string_view(rest).ends_with(name))
            break;
        ++count;
        rest.erase(rest.size() - name.size());
        folder = folder->GetParent();
    }
    if (rest.empty())
        return kScoreFolders;
    if (folder == nullptr)
        return kScoreFoldersRanOut;
    return std::min(count, kScoreSomeFolders);
}

// Whether the entry's path agrees with the file's folders, compared from the innermost out.
bool PathFitsFolders(std::string_view path, const CFTP_Directory* folder) {
    while (!path.empty() && folder != nullptr) {
        std::string_view component;
        const std::size_t slash = path.rfind('/');
        if (slash == std::string_view::npos || slash == 0) {
            component = path; // a leading "/" stays part of the first component
            path = {};
        } else {
            component = path.substr(slash + 1);
            path = path.substr(0, slash);
        }
        if (component == "." || component == "..")
            continue;
        if (component != FolderName(*folder))
            return false;
        folder = folder->GetParent();
    }
    return true;
}

} // namespace

IndexEntryName::IndexEntryName(std::string name) : full(std::move(name)) {
    const std::string_view base = std::string_view(full).substr(0, full.rfind('.'));
    const std::size_t slash = base.rfind('/');
    if (slash == std::string_view::npos) {
        shortName = std::string(base);
    } else {
        path = std::string(base.substr(0, slash));
        shortName = std::string(base.substr(slash + 1));
    }
    hasWildcard = std::any_of(shortName.begin(), shortName.end(), IsWildcard);
}

bool IndexWildcardMatch(std::string_view pattern, std::string_view file) {
    std::size_t p = 0;
    std::size_t f = 0;
    while (p < pattern.size() && f < file.size()) {
        if (!IsWildcard(pattern[p])) {
            if (pattern[p] != file[f])
                return false;
            ++p;
            ++f;
            continue;
        }
        std::size_t literal = p;
        while (literal < pattern.size() && IsWildcard(pattern[literal]))
            ++literal;
        if (literal == pattern.size())
            return true; // a closing wildcard takes the rest of the file's name
        if (pattern[literal] == file[f])
            p = literal + 1; // past the wildcard and the literal it was waiting for
        ++f;
    }
    return p == pattern.size() && f == file.size();
}

int ScoreIndexMatch(const IndexEntryName& entry, const CFTP_FileBase& file, int best) {
    // Called for every candidate of every entry: the upper-case name reuses one buffer.
    thread_local std::string fileName;
    fileName = file.Name();
    for (char& c : fileName)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    const std::string_view b = entry.shortName;
    int score = 0;
    if (fileName == entry.full) {
        score = kScoreSameName;
    } else if (best < kScoreSameName) {
        const std::string_view g = std::string_view(fileName).substr(0, fileName.rfind('.'));
        if (g == b) {
            score = kScoreSameBase;
        } else if (best < kScoreSameBase && entry.hasWildcard) {
            if (IndexWildcardMatch(b, g))
                score = kScoreWildcard;
        } else if (best < kScoreWildcard && g.size() < b.size() && b.ends_with(g)) {
            score =
                ScoreFolderPrefix(std::string(b.substr(0, b.size() - g.size())), file.GetParent());
        }
        if (best < kScoreFolders && score < kScoreFolders && b.size() < g.size()) {
            if (g.starts_with(b) || g.ends_with(b))
                score = kScoreNameEnd;
            // Each character the entry lacks costs a point.
            const std::size_t missing = g.size() - b.size();
            score =
                missing < static_cast<std::size_t>(score) ? score - static_cast<int>(missing) : 0;
        }
    }
    if (score > best && !entry.path.empty() && !PathFitsFolders(entry.path, file.GetParent()))
        score = 0;
    return score > best ? score : 0;
}
