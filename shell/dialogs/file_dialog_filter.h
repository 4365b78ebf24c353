#pragma once

#include <QString>

// A file dialog's name filter from a string-table filter text in the "Description|patterns|...||"
// form. Patterns are ";"-separated; an empty pattern, and "*.*", mean every file ("*": on this
// platform a name need not have a dot). A description's own "(...)" gives way to the patterns.
QString FileDialogFilter(unsigned filterId);
QString FileDialogFilterFrom(const QString& text);
