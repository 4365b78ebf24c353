#include "shell/views/view_menu.h"

#include <QAction>
#include <QMenu>

#include "common/string_table.h"

QString ViewText(unsigned id) {
    const std::string_view text = LoadString(id);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString CommandPrompt(unsigned commandId) {
    const QString text = ViewText(commandId);
    return text.left(text.indexOf(QLatin1Char('\n')));
}

QAction* AddCommand(QMenu& menu, unsigned commandId, unsigned textId, bool enabled,
                    const std::function<void()>& run) {
    QAction* action = menu.addAction(ViewText(textId));
    action->setStatusTip(CommandPrompt(commandId));
    action->setData(commandId);
    action->setEnabled(enabled);
    QObject::connect(action, &QAction::triggered, &menu, run);
    return action;
}
