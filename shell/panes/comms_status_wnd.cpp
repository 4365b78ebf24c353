/*
 * Makes one light for each engine state, with the state codes themselves as string table ids, and
 * keeps exactly one light lit. The constructor lights the first and sets m_state to COMMS_OFFLINE
 * to match, so SetState can rely on m_state naming the light to turn off. The lights' column is
 * measured once, at construction; a later resize moves only the animation.
 */
#include "shell/panes/comms_status_wnd.h"

#include <QPainter>

#include "common/string_table.h"
#include "engine/engine_status.h"
#include "shell/panes/busy_animation.h"
#include "shell/panes/status_light.h"

namespace {

constexpr int kLightLeft = 2;
constexpr int kLightTop = 1;
constexpr int kLightWidth = 152; // at least; wider when a state's text needs it
constexpr int kLightPitch = 14;
constexpr int kAnimationTop = 25;

} // namespace

CCommsStatusWnd::CCommsStatusWnd(QWidget* parent)
    : QWidget(parent), m_animation(new CBusyAnimation(this)), m_state(COMMS_OFFLINE) {
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    // Small enough for six 14-pixel rows.
    QFont lights = font();
    lights.setPixelSize(11);
    const QFontMetrics metrics(lights);
    std::array<QString, 6> texts;
    int lightWidth = kLightWidth;
    // All six texts are measured before any light is made, because the lights share the width of
    // the widest.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        texts[i] = QString::fromUtf8(LoadString(static_cast<unsigned>(COMMS_OFFLINE + int(i))));
        lightWidth =
            std::max(lightWidth, CStatusLight::kTextLeft + metrics.horizontalAdvance(texts[i]) + 2);
    }
    m_narrowAnimationLeft = kLightLeft + lightWidth + 1;
    for (std::size_t i = 0; i < m_lights.size(); ++i) {
        const int status = COMMS_OFFLINE + int(i);
        auto* light = new CStatusLight(texts[i], IsIdle(status), this);
        light->setFont(lights);
        light->setGeometry(kLightLeft, kLightTop + kLightPitch * int(i), lightWidth, kLightPitch);
        m_lights[i] = light;
    }
    m_lights[0]->SetLit(true);
    m_animation->move(m_narrowAnimationLeft, kAnimationTop);
}

bool CCommsStatusWnd::IsIdle(int status) {
    return status == COMMS_OFFLINE || status == COMMS_IDLE;
}

// The range check guards the array index: 2203 gives m_lights[3], while 2199 and 2206 give null.
CStatusLight* CCommsStatusWnd::LightOf(int status) const {
    if (status < COMMS_OFFLINE || status > COMMS_IDLE)
        return nullptr;
    return m_lights[static_cast<std::size_t>(status - COMMS_OFFLINE)];
}

const CStatusLight* CCommsStatusWnd::Light(int status) const {
    return LightOf(status);
}

bool CCommsStatusWnd::IsLit(int status) const {
    const CStatusLight* light = LightOf(status);
    return light && light->IsLit();
}

void CCommsStatusWnd::SetState(int status) {
    CStatusLight* light = LightOf(status);
    // An unknown id has to leave here, before the current light goes out, or no light would be
    // lit.
    if (status == m_state || !light)
        return;
    LightOf(m_state)->SetLit(false);
    // A change from one busy state to another leaves the animation running without a restart.
    if (IsIdle(m_state) && !IsIdle(status))
        m_animation->Start();
    else if (!IsIdle(m_state) && IsIdle(status))
        m_animation->Stop();
    light->SetLit(true);
    m_state = status;
}

QSize CCommsStatusWnd::sizeHint() const {
    // Six rows of 14 with one pixel above and one below make the height 86.
    return {m_narrowAnimationLeft + CBusyAnimation::kSize,
            kLightTop + kLightPitch * static_cast<int>(m_lights.size()) + 1};
}

void CCommsStatusWnd::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // When there is room to spare the animation keeps to the right edge.
    const int left = std::max(m_narrowAnimationLeft, width() - CBusyAnimation::kSize);
    // In a narrow window the animation is cut off at the right rather than laid over the lights.
    m_animation->move(left, kAnimationTop);
}
