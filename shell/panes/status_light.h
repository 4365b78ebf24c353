#pragma once

#include <QWidget>

// One light of the comms status window: a lamp and the state's text, black when lit and in
// the button-shadow colour when not.
class CStatusLight : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTextLeft = 16; // the text starts this far right of the lamp's left

    // `idleState`: the lamp shows the idle colour when lit.
    CStatusLight(const QString& text, bool idleState, QWidget* parent);

    void SetLit(bool lit);
    bool IsLit() const { return m_lit; }
    QString Text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    bool m_idleState;
    bool m_lit = false;
};
