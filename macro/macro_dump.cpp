/*
 * Prints steps one to a line, repeating the macro's name so that a line can be read on its own.
 */
#include "macro/macro_dump.h"

#include "common/escape_field.h"

void DumpMacros(const MacroList& macros, std::ostream& out) {
    for (const auto& macro : macros) {
        const std::string name = EscapeField(macro->GetName());
        // The loop below writes nothing for a macro without steps, which would otherwise vanish
        // from the dump.
        if (macro->Steps().empty())
            out << name << '\n';
        for (const auto& step : macro->Steps()) {
            out << name << '\t' << step->GetRuntimeClass().name;
            // The table is kept sorted by name.
            for (const auto& [property, value] : step->Properties())
                out << '\t' << EscapeField(property) << '=' << EscapeField(value);
            out << '\n';
        }
    }
}
