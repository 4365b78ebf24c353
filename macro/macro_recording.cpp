/*
 * Keeps the macro being recorded apart from the collection and appends steps to it while the
 * active flag is set. Starting and resuming both go through BeginRecording, which raises the flag
 * only after the document has been prepared. A pause clears the flag but keeps the macro, so
 * recording can go on into the same one.
 */
#include "macro/macro_recording.h"

#include <charconv>

#include "common/string_ids.h"
#include "macro/macro_collection.h"
#include "macro/macro_steps.h"

namespace {

constexpr std::string_view kUntitled = "Untitled Macro ";

} // namespace

void CMacroRecording::Record(RecordedStep recorded) {
    if (!IsRecording())
        return;
    // A step whose class name is unknown is dropped without a message.
    const MacroStepClass* stepClass = FindStepClass(recorded.stepClass);
    if (stepClass == nullptr)
        return;
    CMacroStep* step = m_macro->AddStep(*stepClass);
    if (step == nullptr)
        return;
    // SetProperty refuses names the step's class has no row for, so such recorded values are left
    // out.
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

std::string CMacroRecording::NextUntitledName(const CMacroCollection& macros) {
    long long highest = 0;
    for (const auto& macro : macros.Macros()) {
        const std::string& name = macro->GetName();
        if (name.size() <= kUntitled.size() || name.compare(0, kUntitled.size(), kUntitled) != 0)
            continue;
        long long number = 0;
        const char* first = name.data() + kUntitled.size();
        // Parsing stops at the first non-digit, so "Untitled Macro 7b" counts as 7; a number too
        // large for long long reports an error and is skipped. Gaps are not filled: with 2 and 9
        // present the next name ends in 10.
        const auto [end, error] = std::from_chars(first, name.data() + name.size(), number);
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
    m_macros.Add(std::move(m_macro));
    EndRecording();
    // Saving comes after Add, because the host writes the collection and the macro was not in it
    // before.
    m_host.SaveMacros();
}

void CMacroRecording::PauseRestart() {
    if (!m_macro)
        return;
    if (m_active) {
        m_active = false;
        return;
    }
    if (PrepareRecording()) {
        m_active = true;
        return;
    }
    m_macro.reset();
    EndRecording();
}

void CMacroRecording::Resume(std::unique_ptr<CMacro> macro) {
    if (m_macro || !macro)
        return;
    m_macro = std::move(macro);
    BeginRecording();
}

// Does nothing when the edit left the last server as it was, or when there was none before it.
void CMacroRecording::KeepServerAfterEdit(const std::string& serverBefore) {
    if (!m_macro || serverBefore.empty() || m_macro->GetLastServerText() == serverBefore)
        return;
    if (CMacroStep* step = m_macro->AddStep<CMS_StartServer>())
        step->SetProperty(IDS_PROP_SERVER, serverBefore);
}

void CMacroRecording::BeginRecording() {
    if (!PrepareRecording()) {
        // A macro that already holds more than its first step is kept.
        if (m_macro->Steps().size() > 1)
            m_macros.Add(std::move(m_macro));
        m_macro.reset();
        EndRecording();
        return;
    }
    m_host.ShowRecordingToolBar(true);
    m_active = true;
}

// Needs m_macro to be set; StartStop, Resume and PauseRestart see to that before they get here.
bool CMacroRecording::PrepareRecording() {
    if (!m_host.SaveModifiedDocuments())
        return false;
    // Asked for only after the save prompt, since saving can give a new document its path.
    const std::string path = m_host.DocumentPath();
    if (path.empty()) {
        m_host.DiscardSiteMap();
        return true;
    }
    if (path != m_macro->GetLastServerText())
        if (CMacroStep* step = m_macro->AddStep<CMS_StartServer>())
            step->SetProperty(IDS_PROP_SERVER, path);
    return true;
}

void CMacroRecording::EndRecording() {
    m_host.ShowRecordingToolBar(false);
    m_active = false;
}
