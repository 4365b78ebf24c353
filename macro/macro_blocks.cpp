#include "macro/macro_blocks.h"

#include <vector>

#include "common/string_ids.h"
#include "common/string_table.h"
#include "macro/macro_steps.h"

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

StepKind KindAt(const CMacro& macro, std::size_t at) {
    return macro.Steps()[at]->GetStepKind();
}

// The first server start at or after `from`; Steps().size() when there is none.
std::size_t NextServer(const CMacro& macro, std::size_t from) {
    std::size_t at = from;
    while (at < macro.Steps().size() && KindAt(macro, at) != STEP_KIND_START_SERVER)
        ++at;
    return at;
}

// The server start whose item holds the step at `at` (the step itself for a server start);
// kNone for steps before the first server.
std::size_t ServerOf(const CMacro& macro, std::size_t at) {
    for (std::size_t i = at + 1; i-- > 0;)
        if (KindAt(macro, i) == STEP_KIND_START_SERVER)
            return i;
    return kNone;
}

// The first step after a server start: where that server's own steps begin.
std::size_t FirstInServer(std::size_t server) {
    return server == kNone ? 0 : server + 1;
}

// The parent item of each step as the macro tree puts it (kNone: a top-level item): a server
// start is top-level, a group start opens a level, a group end closes one.
std::vector<std::size_t> TreeParents(const CMacro& macro) {
    std::vector<std::size_t> parents(macro.Steps().size(), kNone);
    std::size_t parent = kNone;
    for (std::size_t i = 0; i < macro.Steps().size(); ++i) {
        switch (KindAt(macro, i)) {
        case STEP_KIND_END_GROUP:
            parents[i] = parent;
            if (parent != kNone)
                parent = parents[parent];
            break;
        case STEP_KIND_START_SERVER:
            parent = i;
            break;
        case STEP_KIND_START_GROUP:
            parents[i] = parent;
            parent = i;
            break;
        case STEP_KIND_ACTION:
            parents[i] = parent;
            break;
        }
    }
    return parents;
}

} // namespace

MacroBlock BlockOf(const CMacro& macro, const CMacroStep* step) {
    const std::size_t size = macro.Steps().size();
    const std::size_t first = macro.IndexOf(step);
    if (first == size)
        return {size, size};
    switch (step->GetStepKind()) {
    case STEP_KIND_START_SERVER:
        return {first, NextServer(macro, first + 1)};
    case STEP_KIND_START_GROUP: {
        const std::size_t bound = NextServer(macro, first + 1);
        for (std::size_t i = first + 1; i < bound; ++i)
            if (KindAt(macro, i) == STEP_KIND_END_GROUP)
                return {first, i + 1};
        return {first, bound};
    }
    case STEP_KIND_ACTION:
    case STEP_KIND_END_GROUP:
        break;
    }
    return {first, first + 1};
}

std::size_t DeleteStepBlock(CMacro& macro, const CMacroStep* step) {
    const MacroBlock block = BlockOf(macro, step);
    // From the end back, so the positions still ahead stay put.
    for (std::size_t i = block.end; i-- > block.first;)
        macro.RemoveStep(macro.Steps()[i].get());
    return block.end - block.first;
}

CMacroStep* CreateGroup(CMacro& macro, const CMacroStep* selected) {
    const std::size_t at = macro.IndexOf(selected);
    if (at == macro.Steps().size())
        return nullptr;
    // The group goes after the anchor; no anchor puts it first.
    const CMacroStep* anchor = nullptr;
    if (selected->GetStepKind() == STEP_KIND_START_SERVER)
        anchor = selected;
    else if (at > 0)
        anchor = macro.Steps()[at - 1].get();

    CMacroStep* start = nullptr;
    if (anchor) {
        start = macro.AddStep<CMS_StartGroup>(anchor);
    } else {
        // AddStep appends when given no step: make the group at the end and bring it forward.
        start = macro.AddStep<CMS_StartGroup>();
        if (start)
            macro.MoveSteps(macro.Steps().size() - 1, macro.Steps().size(), 0);
    }
    if (!start)
        return nullptr;
    CMacroStep* end = macro.AddStep<CMS_EndGroup>(start);
    if (!end) {
        macro.RemoveStep(start);
        return nullptr;
    }
    const std::string name(LoadString(IDS_MACRO_CONTROL_GROUP));
    start->SetProperty(IDS_PROP_GROUP_NAME, name);
    end->SetProperty(IDS_PROP_GROUP_NAME, name);
    return start;
}

MacroDropAnchor DropAnchor(const CMacro& macro, const CMacroStep* dragged,
                           const CMacroStep* target) {
    const std::size_t size = macro.Steps().size();
    const std::size_t s = macro.IndexOf(dragged);
    const std::size_t t = macro.IndexOf(target);
    if (s == size || t == size)
        return {};
    const StepKind sKind = dragged->GetStepKind();
    const StepKind tKind = target->GetStepKind();
    const std::size_t sServer = ServerOf(macro, s);
    const std::size_t tServer = ServerOf(macro, t);

    std::size_t anchor = t;
    if (sKind == STEP_KIND_START_SERVER) {
        anchor = tServer == kNone ? 0 : tServer;
    } else if (sServer != tServer) {
        // A step never leaves its server: it becomes the server's first or last block. kNone
        // (the steps before any server) counts as the first server.
        const bool targetBefore = tServer == kNone || (sServer != kNone && tServer < sServer);
        anchor = targetBefore ? FirstInServer(sServer) : NextServer(macro, s + 1);
    } else if (tKind == STEP_KIND_START_SERVER) {
        anchor = t + 1;
    } else if (sKind == STEP_KIND_START_GROUP) {
        // Groups do not nest: dropped on a step inside a group, it goes before that group.
        const std::size_t parent = TreeParents(macro)[t];
        if (tKind != STEP_KIND_START_GROUP && parent != kNone &&
            KindAt(macro, parent) == STEP_KIND_START_GROUP)
            anchor = parent;
    } else if (tKind == STEP_KIND_START_GROUP) {
        anchor = t + 1;
    }

    const MacroBlock block = BlockOf(macro, dragged);
    if (anchor > size)
        anchor = size;
    if (anchor >= block.first && anchor < block.end)
        return {false, anchor};
    // A block that already stands just before its anchor stays where it is.
    if (anchor == block.end)
        return {false, anchor};
    return {true, anchor};
}

bool MoveStepBlock(CMacro& macro, const CMacroStep* dragged, const CMacroStep* target) {
    const MacroDropAnchor drop = DropAnchor(macro, dragged, target);
    if (!drop.moves)
        return false;
    const MacroBlock block = BlockOf(macro, dragged);
    return macro.MoveSteps(block.first, block.end, drop.anchor);
}
