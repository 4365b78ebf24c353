#pragma once

#include <QApplication>
#include <QDialog>
#include <functional>
#include <memory>

// Answers the next modal dialog of type T from inside its exec(), without waiting on a clock:
// the check is re-posted to the event loop until such a dialog is the active modal widget.
//
// Keep the object alive across the call that opens the dialog; Answered() then tells whether a
// dialog came. Destroying it stops the checks, so a dialog that never came cannot catch a later
// test's dialog.
class CModalAnswerBase {
public:
    ~CModalAnswerBase() { m_state->stopped = true; }
    bool Answered() const { return m_state->answered; }

protected:
    struct State {
        bool answered = false;
        bool stopped = false;
    };
    explicit CModalAnswerBase(std::function<bool(QWidget*)> tryAnswer);
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

template <class T> class CModalAnswer : public CModalAnswerBase {
public:
    explicit CModalAnswer(std::function<void(T*)> answer)
        : CModalAnswerBase([answer](QWidget* modal) {
              T* dialog = qobject_cast<T*>(modal);
              if (!dialog || !dialog->isVisible())
                  return false;
              answer(dialog);
              return true;
          }) {}
};
