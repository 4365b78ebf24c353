#pragma once

#include <QWidget>
#include <array>

class CBusyAnimation;
class CStatusLight;

// The comms status window: the six engine states (2200-2205) as a column of lights with the
// current one lit, and a busy animation that runs while the state is neither "Working Offline"
// nor "Connected - Idle".
class CCommsStatusWnd : public QWidget {
    Q_OBJECT
public:
    explicit CCommsStatusWnd(QWidget* parent = nullptr);

    // User-interface thread (the main frame queues the comms thread's change here). An id
    // outside 2200-2205 changes nothing.
    void SetState(int status);
    int State() const { return m_state; }
    bool IsLit(int status) const;
    const CStatusLight* Light(int status) const;
    const CBusyAnimation* Animation() const { return m_animation; }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    static bool IsIdle(int status);
    CStatusLight* LightOf(int status) const;

    std::array<CStatusLight*, 6> m_lights{};
    CBusyAnimation* m_animation;
    int m_narrowAnimationLeft; // just right of the lights
    int m_state;
};
