/*
 * Keeps one lit flag that SetLit changes and paintEvent turns into a lamp with its text beside it.
 */
#include "shell/panes/status_light.h"

#include <QPainter>

#include "shell/panes/pane_pictures.h"

namespace {

constexpr int kLampSize = 14;

} // namespace

CStatusLight::CStatusLight(const QString& text, bool idleState, QWidget* parent)
    : QWidget(parent), m_text(text), m_idleState(idleState) {}

void CStatusLight::SetLit(bool lit) {
    // Setting the same state again costs no repaint, so callers may report a state as often as
    // they like.
    if (lit == m_lit)
        return;
    m_lit = lit;
    update();
}

void CStatusLight::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    DrawStatusLamp(painter, QRect(0, 0, kLampSize, std::min(kLampSize, height())), m_lit,
                   m_idleState);
    painter.setPen(m_lit ? QColor(Qt::black) : palette().color(QPalette::Dark));
    painter.drawText(rect().adjusted(kTextLeft, 0, 0, 0),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_text);
}
