#pragma once

#include <memory>
#include <string>

#include "macro/macro.h"
#include "sitemap/macro_hooks.h"

class CMacroCollection;

// What recording needs of the program around it.
class IRecordingHost {
public:
    virtual ~IRecordingHost() = default;
    // Offers to save every modified document; false when the user cancelled.
    virtual bool SaveModifiedDocuments() = 0;
    // The active server document's path; empty when it was never saved or opened from a file.
    virtual std::string DocumentPath() const = 0;
    // Discards the document's site map: the document becomes empty and unmodified.
    virtual void DiscardSiteMap() = 0;
    // Shows the floating recording tool bar, or removes it.
    virtual void ShowRecordingToolBar(bool shown) = 0;
    // Writes the collection to the macro file.
    virtual void SaveMacros() = 0;
};

// The macro being recorded and whether recording is active (not paused). While it is active the
// document's commands do not act: each appends the step it would have performed. The macro
// being recorded is not in the collection; Stop puts it there.
//
// Nothing recorded is lost without the user's word: a Cancel in the save offer of Start,
// Restart or Resume goes back to where recording was, and only Discard gives a recording up.
// A stored macro recorded further ("Resume Recording") is recorded into a copy, so that giving
// the recording up, or a resume that cannot begin, puts the stored macro back as it was.
class CMacroRecording : public IMacroRecorder {
public:
    CMacroRecording(CMacroCollection& macros, IRecordingHost& host)
        : m_macros(macros), m_host(host) {}

    // What the document sees.
    bool IsRecording() const override { return m_macro != nullptr && m_active; }
    void Record(RecordedStep step) override;
    std::string LastServerText() const override;
    void SetLastServer(const std::string& path) override;

    CMacro* RecordingMacro() const { return m_macro.get(); }
    bool IsActive() const { return m_active; }

    // Start/Stop Recording: without a macro, starts a new "Untitled Macro N"; with one, stores
    // it in the collection and saves the macros.
    void StartStop();
    // Pause and Restart, one command: pauses active recording; restarts paused recording after
    // PrepareRecording. A Cancel in its save offer leaves recording paused, the macro kept.
    void PauseRestart();
    // Recording goes on into the stored macro `stored` of the collection ("Resume Recording").
    // It leaves the collection while it is recorded; a resume that cannot begin leaves it
    // there as it was.
    void Resume(const CMacro* stored);
    // Gives the recording up: a new macro goes; a resumed one goes back to the collection as
    // it was stored, so only what was recorded or edited since the resume is lost.
    void Discard();
    // Pauses or resumes recording without the checks of Restart (a run of the macro being
    // recorded pauses it meanwhile).
    void SetActive(bool active) { m_active = active; }
    // After the macro being recorded was edited: when its last server changed, recording goes
    // on against `serverBefore` (the last server before the edit), which a new start-server
    // step names again.
    void KeepServerAfterEdit(const std::string& serverBefore);

    // "Untitled Macro " and one more than the highest such number in the collection (names
    // read trimmed, as "-run" reads them).
    static std::string NextUntitledName(const CMacroCollection& macros);

private:
    void BeginRecording();
    // Offers to save what is modified; names the document's server file in a start-server step
    // when it is not the macro's last one, or discards an unsaved site map. False on Cancel.
    bool PrepareRecording();
    void Store();        // into the collection, where the resumed macro stood
    void EndRecording(); // the macro is stored or gone: no macro, no tool bar, inactive

    CMacroCollection& m_macros;
    IRecordingHost& m_host;
    std::unique_ptr<CMacro> m_macro;
    std::unique_ptr<CMacro> m_stored; // resumed: the collection's macro, as it was stored
    std::size_t m_storedAt = 0;       // and its place there
    bool m_active = false;
};
