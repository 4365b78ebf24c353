#pragma once

#include <QIcon>

#include "macro/macro.h"

class QTreeWidget;
class QTreeWidgetItem;

// The macro tree, shown by the Edit Macro dialog and the macro run window: one item per step,
// a server start at the top level holding its steps, a group start holding the steps up to its
// end; a group end has no item of its own. Each item carries its step; the step also keeps the
// item's handle (CMacroStep::GetTreeItem) while the tree shows it. User-interface thread only.

// The step images: a server, a group, any other step.
enum MacroTreeImage { kMacroImageServer = 0, kMacroImageGroup = 1, kMacroImageStep = 2 };

// The state image an item shows in front of its step image, as the run window sets it.
enum MacroStepStateImage {
    kStepStateNone = 0,
    kStepStateSucceeded = 1,
    kStepStateFailed = 2,
    kStepStateRunning = 3,
};

// Inserts the item of `step` under `parent` (null: the top level) and moves `parent` on: a
// server start goes to the top level and becomes the parent; a group start becomes the parent;
// a group end inserts nothing and gives the parent's own parent back.
void InsertIntoTree(QTreeWidget* tree, CMacroStep& step, QTreeWidgetItem*& parent);

// Empties the tree and inserts every step of `macro` in list order. The step selected before,
// when it is still in the macro, is selected again; else the step of the item below it.
void FillTree(QTreeWidget* tree, const CMacro& macro);

// The step an item shows; null for none.
CMacroStep* ItemStep(const QTreeWidgetItem* item);
// The item that shows `step` in `tree`; null when the tree does not show it.
QTreeWidgetItem* FindStepItem(const QTreeWidget* tree, const CMacroStep* step);

// Shows `state` (kStepState*) in front of the item's step image; kStepStateNone clears it.
void SetStepState(QTreeWidgetItem* item, int state);
// The state image an item shows.
int StepStateOf(const QTreeWidgetItem* item);
