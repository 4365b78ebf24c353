/*
 * Keeps a step's values in a map keyed by property name, while the class's row table says which
 * names may be set. Ids become names through the string table, so both kinds of overload reach the
 * same entry. Reading looks only at the map, which may lack rows until InitProperties has run.
 */
#include "macro/macro_step.h"

#include <algorithm>

#include "common/string_table.h"

const MacroPropertyRow* CMacroStep::FindRow(std::string_view name) const {
    const auto found = std::find_if(
        m_propertyTable.begin(), m_propertyTable.end(),
        [name](const MacroPropertyRow& row) { return LoadString(row.nameId) == name; });
    return found == m_propertyTable.end() ? nullptr : &*found;
}

bool CMacroStep::SetProperty(unsigned nameId, const std::string& value) {
    return SetProperty(LoadString(nameId), value);
}

bool CMacroStep::SetProperty(std::string_view name, const std::string& value) {
    if (name.empty() || FindRow(name) == nullptr)
        return false;
    m_properties.insert_or_assign(std::string(name), value);
    return true;
}

bool CMacroStep::GetProperty(std::string_view name, std::string& value) const {
    const auto found = m_properties.find(name);
    // On a miss the caller's value is left untouched; PropertyValue relies on this to return an
    // empty text.
    if (found == m_properties.end())
        return false;
    value = found->second;
    return true;
}

bool CMacroStep::GetProperty(unsigned nameId, std::string& value) const {
    return GetProperty(LoadString(nameId), value);
}

std::string CMacroStep::PropertyValue(unsigned nameId) const {
    std::string value;
    GetProperty(nameId, value);
    return value;
}

// Values already set are overwritten with empty ones, so this must run before properties are
// filled in.
void CMacroStep::InitProperties() {
    for (const MacroPropertyRow& row : m_propertyTable)
        m_properties.insert_or_assign(std::string(LoadString(row.nameId)), std::string());
}

bool CMacroStep::CheckMandatory() const {
    return std::all_of(
        m_propertyTable.begin(), m_propertyTable.end(), [this](const MacroPropertyRow& row) {
            // A missing entry fails the check even for an optional row; an empty value fails it
            // only for a mandatory one.
            const auto found = m_properties.find(LoadString(row.nameId));
            return found != m_properties.end() && (!row.mandatory || !found->second.empty());
        });
}

std::string CMacroStep::FileName() const {
    const std::string path = PropertyValue(IDS_PROP_FILE_PATH);
    // For "/pub/a.txt" the last slash is at 4, so the text from 5, "a.txt", is returned.
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
