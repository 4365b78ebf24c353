#pragma once

#include <QString>
#include <functional>

#include "shell/table_text.h"

class QMenu;
class QAction;

// The status-bar prompt of a command: the first line of the text under the command's id.
QString CommandPrompt(unsigned commandId);

// Adds a command to a context menu with its prompt; `run` is called when it is chosen.
QAction* AddCommand(QMenu& menu, unsigned commandId, unsigned textId, bool enabled,
                    const std::function<void()>& run);
