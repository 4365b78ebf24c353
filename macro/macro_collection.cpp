/*
 * Keeps the list of macros in memory and carries it to and from the macro file. Lookups by pointer
 * or name are linear searches, and Remove is a Take whose result is dropped. Loading and saving
 * leave the format to ReadMacroFile and WriteMacroFile and add the choice of which failures the
 * user is told about.
 */
#include "macro/macro_collection.h"

#include <algorithm>

#include "common/string_table.h"
#include "macro/macro_file.h"
#include "macro/text_message_host.h"
#include "sitemap/message_host.h"

CMacro* CMacroCollection::Add(std::unique_ptr<CMacro> macro) {
    m_macros.push_back(std::move(macro));
    return m_macros.back().get();
}

std::unique_ptr<CMacro> CMacroCollection::Take(const CMacro* macro) {
    const auto found = std::find_if(m_macros.begin(), m_macros.end(),
                                    [macro](const auto& m) { return m.get() == macro; });
    if (found == m_macros.end())
        return nullptr;
    // The macro must leave its slot before the erase, which would otherwise delete it.
    std::unique_ptr<CMacro> taken = std::move(*found);
    m_macros.erase(found);
    return taken;
}

bool CMacroCollection::Remove(const CMacro* macro) {
    return Take(macro) != nullptr;
}

CMacro* CMacroCollection::Find(std::string_view name) const {
    const auto found = std::find_if(m_macros.begin(), m_macros.end(),
                                    [name](const auto& m) { return m->GetName() == name; });
    return found == m_macros.end() ? nullptr : found->get();
}

MacroFileResult CMacroCollection::LoadMacros(const std::string& path, ITextMessageHost& host) {
    MacroFileResult result;
    // A failed read returns an empty list, so the old macros are deleted here either way; pointers
    // to them must not be used afterwards.
    m_macros = ReadMacroFile(path, result);
    if (!result.ok() && result.error != MacroFileResult::Error::NotOpened)
        host.ShowMessageText(FormatString(IDS_MACROS_CORRUPT, {path}),
                             MSG_OK | MSG_ICON_EXCLAMATION, result.detail);
    return result;
}

MacroFileResult CMacroCollection::SaveMacros(const std::string& path,
                                             ITextMessageHost& host) const {
    MacroFileResult result = WriteMacroFile(m_macros, path);
    // The message is a string id and the detail the macro's name, which is empty when there are
    // too many macros.
    if (result.error == MacroFileResult::Error::TooLarge)
        host.ShowMessageText(FormatString(result.message, {result.detail}),
                             MSG_OK | MSG_ICON_EXCLAMATION, {});
    return result;
}
