#pragma once

#include <QWidget>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/qt/mime_file_type_registry.h"
#include "shell/views/view_callbacks.h"

class CnavloDoc;
class CFileListModel;
class CFTP_FileBase;
class CFTP_Node;
class QAbstractItemView;
class QListView;
class QMenu;
class QModelIndex;
class QStackedWidget;
class QTimer;
class QTreeView;

// The file list: the current folder's files as large icons, small icons, a list or details
// (one table model, shown by a list view or a tree view that share one selection). Commands,
// the context menu, double clicks and in-place renames act on the selected rows through the
// document. The document must outlive the view.
class Cnavlov2 : public QWidget {
    Q_OBJECT

public:
    enum class Mode { LargeIcons, SmallIcons, List, Details };

    Cnavlov2(CnavloDoc& doc, CViewCallbacks callbacks, QWidget* parent = nullptr);
    // Writes the column widths to the profile, unless navlo runs in compact mode.
    ~Cnavlov2() override;

    // The document's update hints (UpdateHint).
    void OnUpdate(int hint, CFTP_Node* object);

    // Whether a command of this view is enabled; nothing when the id is not this view's. Delete
    // (Cmd::kDelete) is this view's only while it has the focus.
    std::optional<bool> CommandState(unsigned id) const;
    // Whether a command shows a check mark (the display mode in use).
    bool IsCommandChecked(unsigned id) const;
    // Runs an enabled command of this view; false when it is not this view's or is greyed.
    bool HandleCommand(unsigned id);

    Mode DisplayMode() const { return m_mode; }
    void SetDisplayMode(Mode mode);
    CFileListModel& Model() { return *m_model; }
    // The widget showing the files in the current mode.
    QAbstractItemView* CurrentView() const;
    QTreeView* DetailsView() const { return m_details; }
    QListView* IconView() const { return m_icons; }
    // The selected rows in order, and their files (those still in the folder).
    std::vector<int> SelectedRows() const;
    std::vector<CFTP_FileBase*> SelectedFiles() const;
    // The context menu the view would show now; the caller owns it.
    QMenu* CreateContextMenu();
    // Closes an open editor of a name without taking its text.
    void CancelEdits();
    // A click on a column heading: sort by it, ascending or, when it was just so, descending.
    void SortBy(int column);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using FileRef = std::pair<CFTP_FileBase*, std::string>;

    bool Idle() const;
    bool IsActive() const;
    // How many rows are selected, counting no further than 2.
    int SelectedCount() const;
    std::vector<FileRef> SelectedRefs() const;
    CFTP_FileBase* Still(const FileRef& ref) const;
    void SelectOnly(int row);
    void OnDoubleClicked(const QModelIndex& index);
    void ShowContextMenu(QAbstractItemView* view, const QPoint& position);
    void RetrieveAs(CFTP_FileBase* file);
    void ShowProperties(CFTP_FileBase* file);
    void RunFrameCommand(unsigned id);
    bool FrameCommandEnabled(unsigned id) const;
    void LoadColumnWidths();
    void SaveColumnWidths();
    // Widens the columns the rows do not fit in (name, size, type, date), once the rows have
    // come; a column the user has sized is left as the user made it.
    void ScheduleFitColumns();
    void FitColumns();
    // The widths of the list and icon modes' cells, from the names shown.
    void FitIconGrid();
    void KeepSelectionBeforeResync();
    void RestoreSelectionAfterResync();

    CnavloDoc& m_doc;
    CViewCallbacks m_callbacks;
    CMimeFileTypeRegistry m_types;
    CFileListModel* m_model = nullptr;
    QStackedWidget* m_stack = nullptr;
    QTreeView* m_details = nullptr;
    QListView* m_icons = nullptr;
    Mode m_mode = Mode::Details;
    QTimer* m_fitTimer = nullptr;
    bool m_fitting = false;            // the widths being changed are ours
    std::array<bool, 5> m_userSized{}; // by column: the user dragged its edge
    // Across a resync: the selected files and the current one, by address only.
    std::vector<const CFTP_FileBase*> m_keptSelection;
    const CFTP_FileBase* m_keptCurrent = nullptr;
};
