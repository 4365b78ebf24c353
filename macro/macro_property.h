#pragma once

#include <string>
#include <string_view>
#include <vector>

// One row of a step class's property table.
struct MacroPropertyRow {
    unsigned nameId;    // string-table id of the property name
    bool mandatory;     // the step cannot run while the value is empty
    bool editable;      // the edit dialog lets the user change the value
    unsigned choicesId; // string-table id of a ";"-separated choice list; 0 for free text
};

// One item of a choice list: the text shown and the value stored.
struct MacroChoice {
    std::string text;
    std::string value;
};

// Splits a choice list at ";". An item such as "Continue(1)" stores the text between the "("
// and the item's last character ("1"); an item without "(" stores itself.
std::vector<MacroChoice> SplitChoices(std::string_view list);
