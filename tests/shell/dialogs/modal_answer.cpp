#include "tests/shell/dialogs/modal_answer.h"

#include <QTimer>

namespace {

void Poll(std::shared_ptr<bool> answered, std::shared_ptr<bool> stopped,
          std::function<bool(QWidget*)> tryAnswer) {
    QTimer::singleShot(0, [answered, stopped, tryAnswer] {
        if (*stopped)
            return;
        if (tryAnswer(QApplication::activeModalWidget()))
            *answered = true;
        else
            Poll(answered, stopped, tryAnswer);
    });
}

} // namespace

CModalAnswerBase::CModalAnswerBase(std::function<bool(QWidget*)> tryAnswer) {
    auto state = m_state;
    // Aliases into the one shared state, so the loop ends when the answer object goes away.
    Poll(std::shared_ptr<bool>(state, &state->answered),
         std::shared_ptr<bool>(state, &state->stopped), std::move(tryAnswer));
}
