#pragma once

#include <QDialog>

class QCheckBox;
class QSpinBox;

// "Refresh SubFolders": how many levels below the folder to refresh, or all of them.
class CRefreshSubfoldersDialog : public QDialog {
    Q_OBJECT

public:
    explicit CRefreshSubfoldersDialog(QWidget* parent);

    // The levels chosen; -1 for "Refresh All Levels".
    int Depth() const;

private:
    QSpinBox* m_levels = nullptr;
    QCheckBox* m_allLevels = nullptr;
};

// Asks, starting at 1 level; on OK sets `depth` and returns true.
bool RunRefreshSubfoldersDialog(QWidget* parent, int& depth);
