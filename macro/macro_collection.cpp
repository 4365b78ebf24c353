#include "macro/macro_collection.h"

#include <algorithm>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <unistd.h>

#include "common/file_error.h"
#include "common/save_temporary.h"
#include "common/string_table.h"
#include "macro/macro_file.h"
#include "macro/text_message_host.h"
#include "sitemap/message_host.h"

namespace {

// An exclusive flock on a folder for as long as it lives, so that two programs saving the
// macro file there read, merge and write one after the other. The folder is locked, not the
// file, because each save puts a new file in the old one's place. A folder that cannot be
// opened is not locked: the save then goes on and meets the same trouble itself.
class CFolderLock {
public:
    explicit CFolderLock(const std::string& folder)
        : m_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (m_fd >= 0)
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~CFolderLock() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CFolderLock(const CFolderLock&) = delete;
    CFolderLock& operator=(const CFolderLock&) = delete;

private:
    int m_fd;
};

std::size_t FindByName(const MacroList& macros, const std::string& name) {
    const auto found = std::find_if(macros.begin(), macros.end(),
                                    [&name](const auto& m) { return m->GetName() == name; });
    return static_cast<std::size_t>(found - macros.begin());
}

void ShowNamed(ITextMessageHost& host, unsigned message, const std::vector<std::string>& names) {
    for (const std::string& name : names)
        host.ShowMessageText(FormatString(message, {name}), MSG_OK | MSG_ICON_EXCLAMATION, {});
}

} // namespace

CMacro* CMacroCollection::Add(std::unique_ptr<CMacro> macro) {
    m_macros.push_back(std::move(macro));
    return m_macros.back().get();
}

CMacro* CMacroCollection::Insert(std::unique_ptr<CMacro> macro, std::size_t at) {
    at = std::min(at, m_macros.size());
    return m_macros.insert(m_macros.begin() + static_cast<std::ptrdiff_t>(at), std::move(macro))
        ->get();
}

std::size_t CMacroCollection::IndexOf(const CMacro* macro) const {
    const auto found = std::find_if(m_macros.begin(), m_macros.end(),
                                    [macro](const auto& m) { return m.get() == macro; });
    return static_cast<std::size_t>(found - m_macros.begin());
}

std::unique_ptr<CMacro> CMacroCollection::Take(const CMacro* macro) {
    const std::size_t at = IndexOf(macro);
    if (at == m_macros.size())
        return nullptr;
    std::unique_ptr<CMacro> taken = std::move(m_macros[at]);
    m_macros.erase(m_macros.begin() + static_cast<std::ptrdiff_t>(at));
    return taken;
}

bool CMacroCollection::Remove(const CMacro* macro) {
    std::unique_ptr<CMacro> taken = Take(macro);
    if (!taken)
        return false;
    if (const auto read = m_baselines.find(taken->Origin()); read != m_baselines.end()) {
        m_removed.push_back(std::move(read->second));
        m_baselines.erase(read);
    }
    return true;
}

CMacro* CMacroCollection::Find(std::string_view name) const {
    const auto found = std::find_if(m_macros.begin(), m_macros.end(),
                                    [name](const auto& m) { return m->GetName() == name; });
    return found == m_macros.end() ? nullptr : found->get();
}

void CMacroCollection::Clear() {
    m_macros.clear();
    m_baselines.clear();
    m_removed.clear();
}

MacroFileResult CMacroCollection::LoadMacros(const std::string& path, ITextMessageHost& host) {
    ClearSaveLeftovers(FolderOf(path));
    MacroFileResult result;
    Clear();
    m_macros = ReadMacroFile(path, result);
    for (const auto& macro : m_macros) {
        macro->SetOrigin(m_nextOrigin++);
        m_baselines[macro->Origin()] = {macro->GetName(), MacroFingerprint(*macro)};
    }
    if (!result.ok() && result.error != MacroFileResult::Error::NotOpened)
        host.ShowMessageText(FormatString(IDS_MACROS_CORRUPT, {path}),
                             MSG_OK | MSG_ICON_EXCLAMATION, result.detail);
    return result;
}

bool CMacroCollection::Changed() const {
    if (!m_removed.empty())
        return true;
    return std::any_of(m_macros.begin(), m_macros.end(), [this](const auto& macro) {
        const auto read = m_baselines.find(macro->Origin());
        return read == m_baselines.end() || read->second.fingerprint != MacroFingerprint(*macro);
    });
}

MacroFileResult CMacroCollection::SaveMacros(const std::string& path, ITextMessageHost& host) {
    if (!Changed())
        return {};
    const auto notSaved = [&](const MacroFileResult& result, unsigned reason) {
        std::string text = FormatString(IDS_MACROS_NOT_SAVED, {path});
        if (reason != 0)
            text += "  " + std::string(LoadString(reason));
        host.ShowMessageText(text, MSG_OK | MSG_ICON_EXCLAMATION, result.detail);
        return result;
    };

    const CFolderLock lock(FolderOf(path));
    MacroFileResult read;
    MacroList disk = ReadMacroFile(path, read);
    if (!read.ok() && read.error != MacroFileResult::Error::NotOpened)
        return notSaved(read, IDS_MACROS_FILE_UNREADABLE);
    std::vector<std::string> diskPrints;
    for (const auto& macro : disk)
        diskPrints.push_back(MacroFingerprint(*macro));
    // The names this run read from the file: another program's macro is one of any other name.
    std::set<std::string> known;
    for (const auto& [origin, baseline] : m_baselines)
        known.insert(baseline.name);
    for (const Baseline& baseline : m_removed)
        known.insert(baseline.name);
    const auto takenElsewhere = [&](const std::string& name) {
        return FindByName(disk, name) < disk.size() && known.count(name) == 0;
    };

    // The file as it is, then this run's changes over it.
    std::vector<const CMacro*> merged = Refs(disk);
    std::vector<std::pair<CMacro*, std::string>> saved;   // with their fingerprints
    std::vector<std::pair<CMacro*, std::size_t>> adopted; // the file's version replaces ours
    std::vector<bool> claimed(disk.size()); // a macro of the file that this run has too
    std::vector<std::string> changedElsewhere;
    std::vector<std::string> nameTaken;
    for (const auto& macro : m_macros) {
        std::string print = MacroFingerprint(*macro);
        const auto read = m_baselines.find(macro->Origin());
        if (read == m_baselines.end()) { // made in this run
            const std::size_t there = FindByName(disk, macro->GetName());
            if (takenElsewhere(macro->GetName())) {
                if (diskPrints[there] == print) { // the same macro, saved by both
                    claimed[there] = true;
                    saved.emplace_back(macro.get(), std::move(print));
                } else
                    nameTaken.push_back(macro->GetName());
                continue;
            }
            merged.push_back(macro.get());
            saved.emplace_back(macro.get(), std::move(print));
            continue;
        }
        const Baseline& baseline = read->second;
        const std::size_t there = FindByName(disk, baseline.name);
        if (there < disk.size())
            claimed[there] = true;
        if (baseline.fingerprint == print) { // not changed here: the file's version stands
            if (there < disk.size() && diskPrints[there] != print)
                adopted.emplace_back(macro.get(), there);
            continue;
        }
        if (there < disk.size() && diskPrints[there] != baseline.fingerprint) {
            changedElsewhere.push_back(baseline.name);
            adopted.emplace_back(macro.get(), there);
            continue;
        }
        if (macro->GetName() != baseline.name && takenElsewhere(macro->GetName())) {
            nameTaken.push_back(macro->GetName());
            continue;
        }
        if (there < disk.size())
            merged[there] = macro.get();
        else // removed elsewhere: this run's change brings it back
            merged.push_back(macro.get());
        saved.emplace_back(macro.get(), std::move(print));
    }
    for (const Baseline& removed : m_removed) {
        const std::size_t there = FindByName(disk, removed.name);
        if (there == disk.size())
            continue;
        if (diskPrints[there] == removed.fingerprint) {
            merged[there] = nullptr;
            claimed[there] = true;
        } else
            changedElsewhere.push_back(removed.name);
    }
    merged.erase(std::remove(merged.begin(), merged.end(), nullptr), merged.end());

    MacroFileResult result = WriteMacroFile(merged, path);
    if (result.error == MacroFileResult::Error::TooLarge) {
        host.ShowMessageText(FormatString(result.message, {result.detail}),
                             MSG_OK | MSG_ICON_EXCLAMATION, {});
        return result;
    }
    if (!result.ok())
        return notSaved(result, WriteErrorReason(result.code));

    // What the file now holds is what the next save compares with.
    for (auto& [macro, print] : saved) {
        if (m_baselines.count(macro->Origin()) == 0)
            macro->SetOrigin(m_nextOrigin++);
        m_baselines[macro->Origin()] = {macro->GetName(), std::move(print)};
    }
    // The collection takes in what the file holds of the others: their versions of the macros
    // this run did not change, and the macros they added.
    for (const auto& [macro, there] : adopted) {
        macro->SwapContents(*disk[there]);
        m_baselines[macro->Origin()] = {macro->GetName(), diskPrints[there]};
    }
    for (std::size_t i = 0; i < disk.size(); ++i) {
        // A name this run read is one of its own macros, perhaps taken out to be recorded.
        if (claimed[i] || known.count(disk[i]->GetName()) != 0 ||
            Find(disk[i]->GetName()) != nullptr)
            continue;
        CMacro* added = Add(std::move(disk[i]));
        added->SetOrigin(m_nextOrigin++);
        m_baselines[added->Origin()] = {added->GetName(), diskPrints[i]};
    }
    m_removed.clear();
    ShowNamed(host, IDS_MACRO_CHANGED_ELSEWHERE, changedElsewhere);
    ShowNamed(host, IDS_MACRO_NAME_TAKEN, nameTaken);
    return result;
}
