#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "macro/macro_step.h"

// A named, ordered list of steps that the program can replay against server files. The macro
// owns its steps.
//
// The log file a run writes belongs to playback, which adds it with the run window.
class CMacro {
public:
    using StepList = std::vector<std::unique_ptr<CMacroStep>>;

    explicit CMacro(std::string name = {}) : m_name(std::move(name)) {}
    CMacro(const CMacro&) = delete;
    CMacro& operator=(const CMacro&) = delete;

    const std::string& GetName() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    const StepList& Steps() const { return m_steps; }

    // Makes a step of `stepClass` with every property present and empty, and puts it after
    // `after`, or at the end when `after` is null. Returns null, and makes nothing, when
    // `after` is not a step of this macro or the step cannot be made.
    CMacroStep* AddStep(const MacroStepClass& stepClass, const CMacroStep* after = nullptr);
    template <class Step> Step* AddStep(const CMacroStep* after = nullptr) {
        return static_cast<Step*>(AddStep(Step::kClass, after));
    }
    // Puts a step made elsewhere (as read from the macro file) at the end, as it is.
    CMacroStep* AppendStep(std::unique_ptr<CMacroStep> step);
    // Unlinks and deletes the step; false when it is not a step of this macro.
    bool RemoveStep(const CMacroStep* step);
    // Moves the steps [first, end) so that they stand just before the step at `before` (at the
    // end when `before` is Steps().size()), keeping their order. False, and nothing moves, when
    // the range is not in the list or `before` lies inside it.
    bool MoveSteps(std::size_t first, std::size_t end, std::size_t before);

    // The display text of the last CMS_StartServer step; empty when there is none.
    std::string GetLastServerText() const;
    // Sets "Server" of the last CMS_StartServer step (the document was saved under a new path
    // while recording); nothing when there is none.
    void SetLastServer(const std::string& path);

    // The CMS_StartGroup whose group holds `step`: the step itself when it starts a group;
    // otherwise the first group start walking back from it, none as soon as a group end or a
    // server start comes first. A CMS_EndGroup given as `step` ends its own group, so the walk
    // starts at the step before it.
    CMacroStep* FindEnclosingGroup(const CMacroStep* step) const;

    // The position of `step` in the list, or Steps().size() when it is not there.
    std::size_t IndexOf(const CMacroStep* step) const;

    // Which macro of the macro file this one was read as, so that a save knows what this run
    // changed (see CMacroCollection); 0 for a macro made in this run.
    std::uint64_t Origin() const { return m_origin; }
    void SetOrigin(std::uint64_t origin) { m_origin = origin; }
    // Exchanges the names and steps of the two macros; their origins stay.
    void SwapContents(CMacro& other);

private:
    StepList m_steps;
    std::string m_name; // unique among the macros of the collection
    std::uint64_t m_origin = 0;
};

// A macro of its own with the same name, steps (classes and properties) and origin as
// `macro`; the steps start afresh (not run, no tree item).
std::unique_ptr<CMacro> CopyMacro(const CMacro& macro);

// The whole of a macro as the file holds it (name, step classes, properties) in one text:
// equal for two macros exactly when the file would hold the same macro.
std::string MacroFingerprint(const CMacro& macro);

// The macros of a file or of the collection, in order.
using MacroList = std::vector<std::unique_ptr<CMacro>>;
