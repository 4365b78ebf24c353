#pragma once

#include <memory>
#include <string>
#include <string_view>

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
    // Removes the macro and hands it over; null when it is not in the collection.
    std::unique_ptr<CMacro> Take(const CMacro* macro);
    // Removes and deletes the macro; false when it is not in the collection.
    bool Remove(const CMacro* macro);
    // The first macro of that name (names are compared exactly); null when there is none.
    CMacro* Find(std::string_view name) const;
    void Clear() { m_macros.clear(); }

    // Replaces the macros with those of the macro file at `path`. A file that cannot be
    // opened leaves the collection empty and says nothing; a file that cannot be read leaves
    // it empty and shows "Error reading saved macros ..." naming the path. Returns what
    // became of the read.
    MacroFileResult LoadMacros(const std::string& path, ITextMessageHost& host);
    // Writes the macros to the macro file at `path`. A file that cannot be written is
    // skipped without a message; the result says why, for callers that want to know. Macros
    // the file cannot hold (a count beyond 65535) are refused, the old file is kept, and
    // `host` tells the user which macro it was.
    MacroFileResult SaveMacros(const std::string& path, ITextMessageHost& host) const;

private:
    MacroList m_macros;
};
