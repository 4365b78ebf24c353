/*
 * Cuts a choice list into pairs of shown text and stored value, in list order.
 */
#include "macro/macro_property.h"

std::vector<MacroChoice> SplitChoices(std::string_view list) {
    std::vector<MacroChoice> choices;
    if (list.empty())
        return choices;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = list.find(';', start);
        const std::string_view item = list.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        const std::size_t open = item.find('(');
        std::string_view value = item;
        // For "Continue(1)" open is 8 and the size 11, so one character from index 9 is stored; an
        // item that ends in "(" stores an empty value.
        if (open != std::string_view::npos)
            value = open + 1 < item.size() ? item.substr(open + 1, item.size() - open - 2)
                                           : std::string_view();
        choices.push_back({std::string(item), std::string(value)});
        // A trailing ";" gives one more, empty item: "A;" yields "A" and "".
        if (end == std::string_view::npos)
            return choices;
        start = end + 1;
    }
}
