/*
 * Fills context menus from the string table: the text id supplies the label, the command id the
 * prompt and the action's data.
 */
#include "shell/views/view_menu.h"

#include <QAction>
#include <QMenu>

#include "common/string_table.h"

QString CommandPrompt(unsigned commandId) {
    const QString text = TableText(commandId);
    // Without a newline indexOf gives -1, and left(-1) returns the whole text.
    return text.left(text.indexOf(QLatin1Char('\n')));
}

QAction* AddCommand(QMenu& menu, unsigned commandId, unsigned textId, bool enabled,
                    const std::function<void()>& run) {
    QAction* action = menu.addAction(TableText(textId));
    action->setStatusTip(CommandPrompt(commandId));
    action->setData(commandId);
    action->setEnabled(enabled);
    QObject::connect(action, &QAction::triggered, &menu, run);
    return action;
}
