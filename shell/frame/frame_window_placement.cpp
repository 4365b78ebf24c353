/*
 * Works out where the main window opens and writes its place back to the profile. Restore takes
 * the first-start geometry as the default for each stored value, then sizes the window and divides
 * its width between the two columns. Save stores the same five values, so the keys in both must
 * match.
 */
#include "shell/frame/frame_window_placement.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <algorithm>

#include "platform/profile.h"
#include "shell/frame/frame_layout.h"

namespace {

constexpr const char* kPositionSection = "Position";

} // namespace

QRect CWindowPlacement::FirstStartGeometry() {
    // Never smaller than the window was designed for, nor larger than the screen.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // On an available area of 1920 by 1040 this gives 1280 by 693. At 800 by 600 the minimum of
    // 620 by 460 wins, and an area smaller than that cuts it down.
    const QSize size =
        QSize(std::max(620, available.width() * 2 / 3), std::max(460, available.height() * 2 / 3))
            .boundedTo(available.size());
    QRect place(QPoint(0, 0), size);
    place.moveCenter(available.center());
    return place;
}

void CWindowPlacement::Restore(QMainWindow& window, QSplitter& columns) const {
    const QRect first = FirstStartGeometry();
    // Each value falls back by itself, so a profile with only some of the keys still works.
    auto saved = [this](const char* key, int defaultValue) {
        return m_profile ? m_profile->GetInt(kPositionSection, key, defaultValue) : defaultValue;
    };
    const int x = saved("x", first.x());
    const int y = saved("y", first.y());
    const int cx = saved("cx", first.width());
    const int cy = saved("cy", first.height());
    // A quarter of the width but at least 206: a width of 1280 gives 320, one of 620 gives 206.
    const int split = saved("split", std::max(206, cx / 4));
    if (m_compactMode) {
        window.move(x + 10, y + 10);
        window.setFixedSize(cx, kTopRowHeight + window.menuBar()->sizeHint().height());
    } else {
        window.setGeometry(x, y, cx, cy);
    }
    columns.setSizes({split, std::max(cx - split, 100)});
}

void CWindowPlacement::Save(const QMainWindow& window, const QSplitter& columns) const {
    if (m_profile == nullptr || m_compactMode || window.isMinimized() || window.isMaximized() ||
        window.isFullScreen())
        return;
    const QRect geometry = window.geometry();
    m_profile->WriteInt(kPositionSection, "x", geometry.x());
    m_profile->WriteInt(kPositionSection, "y", geometry.y());
    m_profile->WriteInt(kPositionSection, "cx", geometry.width());
    m_profile->WriteInt(kPositionSection, "cy", geometry.height());
    m_profile->WriteInt(kPositionSection, "split", columns.sizes().value(0));
}
