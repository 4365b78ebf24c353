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
    if (m_timer.isActive())
        return;
    m_started = true;
    m_timer.start();
    update();
}

void CBusyAnimation::Stop() {
    m_timer.stop();
}

void CBusyAnimation::paintEvent(QPaintEvent*) {
    if (!m_started)
        return;
    QPainter painter(this);
    DrawSpinnerFrame(painter, rect(), m_frame, kFrames);
}
