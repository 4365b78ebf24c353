/*
 * Advances a frame counter from a timer and paints the matching spinner picture, with the timer's
 * running state deciding whether anything is drawn.
 */
#include "shell/panes/busy_animation.h"

#include <QPainter>

#include "shell/panes/pane_pictures.h"

CBusyAnimation::CBusyAnimation(QWidget* parent) : QWidget(parent) {
    setFixedSize(kSize, kSize);
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_frame = (m_frame + 1) % kFrames;
        update();
    });
}

void CBusyAnimation::Start() {
    // Starting an active timer again would restart its interval, so repeated calls would hold back
    // the next frame.
    if (m_timer.isActive())
        return;
    m_timer.start();
    update();
}

void CBusyAnimation::Stop() {
    m_timer.stop();
    m_frame = 0;
    update();
}

void CBusyAnimation::paintEvent(QPaintEvent*) {
    // Idle, the spinner is gone rather than frozen half way round.
    if (!m_timer.isActive())
        return;
    QPainter painter(this);
    DrawSpinnerFrame(painter, rect(), m_frame, kFrames);
}
