#pragma once

#include <QTimer>
#include <QWidget>

// The comms status window's busy animation: a 32 x 32 spinner that advances one of its 36
// frames every 100 ms while running.
class CBusyAnimation : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFrames = 36;
    static constexpr int kSize = 32;
    static constexpr int kIntervalMs = 100;

    explicit CBusyAnimation(QWidget* parent);

    void Start();
    void Stop();
    bool IsRunning() const { return m_timer.isActive(); }
    int Frame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer m_timer;
    int m_frame = 0;
};
