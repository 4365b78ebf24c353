#pragma once

#include <functional>
#include <string>
#include <vector>

class CMacro;
class CMacroPlayer;
class CMacroRunWorker;
class CnavloDoc;

// How a run went.
struct MacroRunResult {
    bool started = false;       // false: the log could not be created, or saving was cancelled
    bool anyStepFailed = false; // some step failed (the log says which)
    std::vector<std::string> failures; // each failed step's log line, in order
    bool siteMapNotSaved = false; // the site map's save at the end failed (the user was told why)
    std::string logPath;
    std::string errorText; // why it did not start, to show; empty after a cancelled save prompt
};

// Runs `macro` on `document`: when the macro opens servers, a site map with changes and no
// path is offered for saving first (Cancel: the run does not start); the log is created in
// `serverDirectory`; `runWindow` runs the worker modally (the run window, or a loop when
// unattended); afterwards the site map is saved to its own path. The player's running flag is set
// for the run.
MacroRunResult RunMacro(CMacro& macro, CnavloDoc& document, CMacroPlayer& player,
                        const std::string& serverDirectory,
                        const std::function<bool(CMacroRunWorker&)>& runWindow);
