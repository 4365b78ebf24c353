#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "macro/macro.h"
#include "macro/macro_file.h"

class ITextMessageHost;

// The macros the program keeps between runs, in order. The application owns the one
// collection of the process; every macro in it is owned by it. A macro taken out (to be
// recorded further or edited) belongs to whoever took it until it is added back.
class CMacroCollection {
public:
    const MacroList& Macros() const { return m_macros; }
    bool Empty() const { return m_macros.empty(); }

    // Appends the macro and returns it.
    CMacro* Add(std::unique_ptr<CMacro> macro);
    // Puts the macro at position `at` (at the end when `at` is past it) and returns it.
    CMacro* Insert(std::unique_ptr<CMacro> macro, std::size_t at);
    // The macro's position, or Macros().size() when it is not in the collection.
    std::size_t IndexOf(const CMacro* macro) const;
    // Removes the macro and hands it over; null when it is not in the collection.
    std::unique_ptr<CMacro> Take(const CMacro* macro);
    // Removes and deletes the macro; false when it is not in the collection. A macro read from
    // the file is then deleted from the file by the next save.
    bool Remove(const CMacro* macro);
    // The first macro of that name (names are compared exactly); null when there is none.
    CMacro* Find(std::string_view name) const;
    void Clear();

    // Replaces the macros with those of the macro file at `path`. A file that cannot be
    // opened leaves the collection empty and says nothing; a file that cannot be read leaves
    // it empty and shows "Error reading saved macros ..." naming the path. Temporary files of
    // saves killed half way in the file's folder are removed first. Returns what became of the
    // read.
    MacroFileResult LoadMacros(const std::string& path, ITextMessageHost& host);

    // Whether a macro was added, changed or removed since the file was read or last saved.
    bool Changed() const;

    // Writes what this run changed to the macro file at `path`; nothing at all when nothing
    // changed. Other programs may have saved the file meanwhile, so, under a lock on the
    // file's folder, the file is read again and merged: the macros this run did not change are
    // written as the file now holds them (those another program added included), and this
    // run's additions, changes and removals are applied. A change to a macro that the file
    // also changed since this run read it is refused with a message naming the macro, and the
    // file's version is kept (and taken into the collection). A macro this run changed and the
    // other program removed is written again. A new macro whose name another program gave a
    // macro meanwhile is not written, with a message: it stays in the collection, to be saved
    // once renamed. After the save the collection holds what the file holds of the others too:
    // their versions of the macros this run did not change, and the macros they added.
    // Macros the file cannot hold (a count beyond
    // 65535) are refused and the old file kept; a file that cannot be read again or written
    // is left as it is, and `host` is told why (a full disk as a full disk).
    MacroFileResult SaveMacros(const std::string& path, ITextMessageHost& host);

private:
    // A macro as this run read it from the file, or last wrote it there.
    struct Baseline {
        std::string name;
        std::string fingerprint;
    };

    MacroList m_macros;
    std::map<std::uint64_t, Baseline> m_baselines; // by CMacro::Origin()
    std::vector<Baseline> m_removed;               // read from the file and removed since
    std::uint64_t m_nextOrigin = 1;
};
