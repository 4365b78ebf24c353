/*
 * Records steps into a macro held outside the collection and hands it back when recording ends.
 * m_macro is the macro being recorded, and m_active is cleared while it is paused. StartStop and
 * Resume both set m_macro first and then go through BeginRecording, whose PrepareRecording may add
 * a server step to it. For a resumed macro the original waits in m_stored with its old position,
 * so that Discard can put it back and Store can replace it.
 */
#include "macro/macro_recording.h"

#include <algorithm>
#include <charconv>

#include "common/string_ids.h"
#include "macro/macro_collection.h"
#include "macro/macro_name.h"
#include "macro/macro_steps.h"

namespace {

constexpr std::string_view kUntitled = "Untitled Macro ";

} // namespace

void CMacroRecording::Record(RecordedStep recorded) {
    if (!IsRecording())
        return;
    // A step whose class is not known is dropped without a message, and recording goes on.
    const MacroStepClass* stepClass = FindStepClass(recorded.stepClass);
    if (stepClass == nullptr)
        return;
    CMacroStep* step = m_macro->AddStep(*stepClass);
    if (step == nullptr)
        return;
    for (const auto& [name, value] : recorded.properties)
        step->SetProperty(name, value);
}

std::string CMacroRecording::LastServerText() const {
    return m_macro ? m_macro->GetLastServerText() : std::string();
}

void CMacroRecording::SetLastServer(const std::string& path) {
    if (m_macro)
        m_macro->SetLastServer(path);
}

// Takes one more than the highest number in use, so gaps are not refilled: with "Untitled Macro 2"
// and "Untitled Macro 7" the next is "Untitled Macro 8".
std::string CMacroRecording::NextUntitledName(const CMacroCollection& macros) {
    long long highest = 0;
    for (const auto& macro : macros.Macros()) {
        const std::string name = TrimmedMacroName(macro->GetName());
        if (name.size() <= kUntitled.size() || name.compare(0, kUntitled.size(), kUntitled) != 0)
            continue;
        long long number = 0;
        const char* first = name.data() + kUntitled.size();
        const auto [end, error] = std::from_chars(first, name.data() + name.size(), number);
        // Only leading digits are needed: "Untitled Macro 12b" counts as 12, while a name with no
        // number there is passed over.
        if (error == std::errc() && end != first && number > highest)
            highest = number;
    }
    return std::string(kUntitled) + std::to_string(highest + 1);
}

void CMacroRecording::StartStop() {
    if (!m_macro) {
        m_macro = std::make_unique<CMacro>(NextUntitledName(m_macros));
        BeginRecording();
        return;
    }
    // Store comes before SaveMacros because the save has to find the macro in the collection.
    Store();
    EndRecording();
    m_host.SaveMacros();
}

void CMacroRecording::PauseRestart() {
    if (!m_macro)
        return;
    if (m_active) {
        m_active = false;
        return;
    }
    // Cancel in the save offer means "not now": recording stays paused.
    if (PrepareRecording())
        m_active = true;
}

void CMacroRecording::Resume(const CMacro* stored) {
    if (m_macro)
        return;
    // The position must be read before Take, after which the macro is no longer in the list.
    const std::size_t at = m_macros.IndexOf(stored);
    std::unique_ptr<CMacro> taken = m_macros.Take(stored);
    if (!taken)
        return;
    // Recording goes into a copy, so the original in m_stored stays unchanged for Discard.
    m_macro = CopyMacro(*taken);
    m_stored = std::move(taken);
    m_storedAt = at;
    BeginRecording();
}

void CMacroRecording::Discard() {
    if (!m_macro)
        return;
    m_macro.reset();
    // A macro that was new has no m_stored and simply disappears.
    if (m_stored)
        m_macros.Insert(std::move(m_stored), m_storedAt);
    EndRecording();
}

void CMacroRecording::KeepServerAfterEdit(const std::string& serverBefore) {
    // If the edit changed the macro's last server, steps recorded from now on would follow the
    // wrong one, so the server from before the edit is started again at the end.
    if (!m_macro || serverBefore.empty() || m_macro->GetLastServerText() == serverBefore)
        return;
    if (CMacroStep* step = m_macro->AddStep<CMS_StartServer>())
        step->SetProperty(IDS_PROP_SERVER, serverBefore);
}

void CMacroRecording::BeginRecording() {
    if (!PrepareRecording()) {
        // Nothing was recorded yet: a new macro goes, a resumed one stays as it was stored.
        Discard();
        return;
    }
    m_host.ShowRecordingToolBar(true);
    m_active = true;
}

bool CMacroRecording::PrepareRecording() {
    if (!m_host.SaveModifiedDocuments())
        return false;
    const std::string path = m_host.DocumentPath();
    if (path.empty()) {
        m_host.DiscardSiteMap();
        return true;
    }
    // Comparing first avoids a second start of the same server when recording is paused and
    // restarted on one document.
    if (path != m_macro->GetLastServerText())
        if (CMacroStep* step = m_macro->AddStep<CMS_StartServer>())
            step->SetProperty(IDS_PROP_SERVER, path);
    return true;
}

void CMacroRecording::Store() {
    // The names are checked as they are given, but another navlo's save may have brought in a
    // macro of this name meanwhile (the recording is not in the collection): two macros of one
    // name would both run for "-run", so this one takes a new name.
    const bool taken =
        std::any_of(m_macros.Macros().begin(), m_macros.Macros().end(), [this](const auto& other) {
            return SameMacroName(other->GetName(), m_macro->GetName());
        });
    // A resumed macro cannot clash with its own earlier version here, as that one is in m_stored
    // and not in the collection.
    if (taken)
        m_macro->SetName(NextUntitledName(m_macros));
    // A resumed macro returns to its old place, or to the end if the list has become shorter, and
    // a new one is appended. The move leaves m_macro null, which marks the recording as over.
    m_macros.Insert(std::move(m_macro), m_stored ? m_storedAt : m_macros.Macros().size());
    // The earlier version is deleted only now that its replacement is in the collection.
    m_stored.reset();
}

// Leaves m_macro alone: Store and Discard have already emptied it by the time this runs.
void CMacroRecording::EndRecording() {
    m_host.ShowRecordingToolBar(false);
    m_active = false;
}
