#pragma once

class IProfile;
class QMainWindow;
class QRect;
class QSplitter;

// Where the main window opens and how wide its folder tree column is, kept in the profile
// (section "Position"). Without a profile the window opens where a first start puts it.
class CWindowPlacement {
public:
    CWindowPlacement(IProfile* profile, bool compactMode)
        : m_profile(profile), m_compactMode(compactMode) {}

    // Places the window and the split between its columns as last saved. The compact transfer
    // window opens a little off that place, one row high, and keeps its size.
    void Restore(QMainWindow& window, QSplitter& columns) const;
    // Keeps the place for the next start; a minimised, maximised or full-screen window, and the
    // compact one, leave the saved place alone.
    void Save(const QMainWindow& window, const QSplitter& columns) const;

private:
    // About two thirds of the screen, in its middle.
    static QRect FirstStartGeometry();

    IProfile* m_profile;
    bool m_compactMode;
};
