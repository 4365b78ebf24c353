#pragma once

#include <memory>
#include <string>

#include "apps/navlo/command_line.h"
#include "macro/macro_collection.h"
#include "shell/frame/main_frame.h"

class CHeadlessGet;
class CMainFrame;
struct SettingsResult;
class CQSettingsProfile;
class CKeychainCredentialStore;
class ICredentialStore;

// navlo's start-up and end: settings, macros, the main window with its document (or, for a
// hidden unattended "-get", the document alone), the comms thread, and what the command line
// asks for. The QApplication (a QCoreApplication for a run without a window) must exist first.
class CnavloApp {
public:
    struct Options {
        StartRequest request; // what the command line asks for
        bool startedHidden = false;
        bool unattended = false;
        // A hidden unattended "-get": no window at all, and a QCoreApplication will do.
        bool headless = false;
    };

    CnavloApp();
    ~CnavloApp();

    // Brings the program up; false when it is to end at once (a rejected "-get" request).
    bool Start(const Options& options);
    // The exit status once the event loop has ended: for a "-get" run, 0 only when the file
    // arrived, else as GetExitStatus says (1 transfer, 2 arguments, 3 connection or login, 4
    // certificate); for a "-run" run, 0 when no step failed, 1 when one did or the site map could
    // not be saved at the end, 2 when nothing ran (no such macro, or its log could not be
    // made); otherwise 0.
    int ExitStatus() const;
    // Saves the macros when this run changed them.
    void Finish();

    CMainFrame* Frame() const { return m_frame.get(); }

private:
    void StartHeadless(const StartRequest& request, const SettingsResult& settings);
    // The store LoadSettings reads "Other Password" from; null when the run has no use for it.
    ICredentialStore* SettingsStore(bool headless) const;

    std::unique_ptr<CQSettingsProfile> m_profile;
    std::unique_ptr<CKeychainCredentialStore> m_credentials;
    CMacroCollection m_macros;
    std::string m_macroFile;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<CHeadlessGet> m_headless;
    bool m_getRequest = false;
    bool m_runRequest = false;
    MacroRunOutcome m_runOutcome = MacroRunOutcome::NotRun;
};

// Whether a run needs no window: a hidden unattended "-get".
bool NeedsNoWindow(const StartRequest& request);

// How a starter says "hidden": OSTRELLO_START_HIDDEN=1 in the environment.
bool StartedHidden();
// Unattended runs (scripts): OSTRELLO_UNATTENDED=1.
bool Unattended();
