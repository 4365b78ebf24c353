#pragma once

#include <QByteArray>
#include <QDialog>
#include <array>
#include <functional>

#include "macro/macro.h"

class CMacroCollection;
class QComboBox;
class QLabel;
class QLineEdit;
class QMimeData;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// "Edit Macro": the macro's name, its steps as a macro tree, and up to four property rows of
// the selected step. Create Group, Delete Step and moving steps by dragging change the macro at
// once; the rows are saved into their step when the selection moves on and on OK, which also
// takes the name. Closing without OK leaves the name and the shown rows as they were.
class CEditMacroDialog : public QDialog {
    Q_OBJECT

public:
    // `collection` holds the other macros, whose names this one may not take (`macro` itself
    // may be in it or not); nor may it take the name of `recording`, the macro being recorded
    // (not in the collection), when there is one. Names are compared as "-run" compares them
    // (blanks around them ignored, letter case counting). `help` answers the Help button;
    // without it the button is disabled.
    CEditMacroDialog(QWidget* parent, CMacro& macro, const CMacroCollection& collection,
                     std::function<void()> help = {}, const CMacro* recording = nullptr);

    void accept() override; // OK

    // Dragging steps. The drag data holds only a token of this dialog's drag in progress; the
    // dragged step stays in the dialog, so a drop is taken only while this dialog's own drag
    // runs and carries its token.
    static QString StepMimeType();
    // Starts a drag of the item's step: the data to drag, or null when the item has no step.
    QMimeData* BeginStepDrag(QTreeWidgetItem* item);
    // The drag has ended (dropped or not): later drops are refused.
    void EndStepDrag();
    // Whether `data` may be dropped on `target`: this dialog's drag, over an item with a step.
    bool CanDropOn(const QMimeData* data, const QTreeWidgetItem* target) const;
    // Moves the dragged step's block as the drop rules say; false when refused.
    bool DropStep(const QMimeData* data, const QTreeWidgetItem* target);

private:
    struct Row {
        QLabel* label = nullptr;
        QComboBox* choices = nullptr;
        QLineEdit* value = nullptr;
    };

    void OnCurrentItemChanged(QTreeWidgetItem* current);
    void ReselectShownStep();
    void OnCreateGroup();
    void OnDeleteStep();
    void ShowStep(CMacroStep* step);
    void HideRows();
    // Stores the visible rows into the shown step; false (after saying which) when a
    // mandatory value is empty.
    bool SaveRows();
    // Refills the tree; the buttons follow the selection it keeps.
    void Refill();
    void UpdateButtons();
    bool CheckName(const QString& name);

    CMacro& m_macro;
    const CMacroCollection& m_collection;
    const CMacro* m_recording;
    QLineEdit* m_name = nullptr;
    QTreeWidget* m_tree = nullptr;
    QPushButton* m_createGroup = nullptr;
    QPushButton* m_deleteStep = nullptr;
    std::array<Row, 4> m_rows;
    CMacroStep* m_shownStep = nullptr; // the step the rows show; none once it is deleted
    bool m_filling = false;            // selection changes made by refilling are not the user's
    CMacroStep* m_dragStep = nullptr;  // the step of this dialog's drag in progress
    QByteArray m_dragToken;
};

// Runs the dialog on `macro`; true when it closed with OK.
bool EditMacro(QWidget* parent, CMacro& macro, const CMacroCollection& collection,
               std::function<void()> help = {}, const CMacro* recording = nullptr);
