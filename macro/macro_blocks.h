#pragma once

#include <cstddef>

#include "macro/macro.h"

// How the edit dialog deletes, groups and moves steps. A step moves and goes with its block:
// - an ordinary step (or a group end) is a block of its own;
// - a group start runs through the next CMS_EndGroup, but never past the next CMS_StartServer,
//   so a group that lost its end cannot take another server's steps with it;
// - a server start runs through the step before the next CMS_StartServer.
// The macro tree shows the same structure (see FillTree): a server item holds the steps up to
// the next server, a group item the steps up to its end.

// A run of steps [first, end) in a macro's list.
struct MacroBlock {
    std::size_t first = 0;
    std::size_t end = 0;
};

// The block that starts at `step`; an empty block at Steps().size() when it is not in `macro`.
MacroBlock BlockOf(const CMacro& macro, const CMacroStep* step);

// Delete Step: removes and deletes the block of `step`. Returns how many steps went.
std::size_t DeleteStepBlock(CMacro& macro, const CMacroStep* step);

// Create Group: puts a CMS_StartGroup and its CMS_EndGroup, both named "Control Group" and with
// no actions, after the selected server start, or else before the selected step (at the start
// of the list when the selected step is the first). Returns the new group start; null when
// `selected` is not in `macro` or the steps cannot be made.
CMacroStep* CreateGroup(CMacro& macro, const CMacroStep* selected);

// Where a block dropped on `target` goes: its block is to stand just before the anchor step at
// `anchor` (Steps().size(): at the end). `moves` is false when the drop changes nothing.
struct MacroDropAnchor {
    bool moves = false;
    std::size_t anchor = 0;
};

// The anchor for the step `dragged` dropped on the item of `target`. A server start moves
// before the target's server; another step stays within its own server: dropped on a server
// item it becomes that server's first step, on a group item (for an ordinary step) that group's
// first step, on a step inside a group (for a group start) it goes before that group; on a step
// of another server it becomes its server's first or last block. Nothing moves when the anchor
// is the dragged step or lies inside its block.
MacroDropAnchor DropAnchor(const CMacro& macro, const CMacroStep* dragged,
                           const CMacroStep* target);

// Moves the block of `dragged` as DropAnchor says, keeping its order. Returns whether anything
// moved.
bool MoveStepBlock(CMacro& macro, const CMacroStep* dragged, const CMacroStep* target);
