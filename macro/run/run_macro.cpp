/*
 * Runs one macro from start to finish and reports how it went. The order matters: a player that is
 * already playing and a refused save prompt both return before the log is opened, and the log must
 * be open before the worker that writes to it is built. The worker then holds the outcome, which
 * is copied out once the window returns.
 */
#include "macro/run/run_macro.h"

#include <algorithm>

#include "document/navlo_doc.h"
#include "macro/macro.h"
#include "macro/run/macro_player.h"
#include "macro/run/macro_run_worker.h"
#include "macro/run/run_log.h"

MacroRunResult RunMacro(CMacro& macro, CnavloDoc& document, CMacroPlayer& player,
                        const std::string& serverDirectory,
                        const std::function<bool(CMacroRunWorker&)>& runWindow) {
    MacroRunResult result;
    result.logPath = MacroLogPath(serverDirectory, macro.GetName());
    if (player.IsPlaying())
        return result;
    // A macro that opens servers replaces the site map: one with changes and no path is
    // offered for saving before anything runs.
    const bool replaces = std::any_of(macro.Steps().begin(), macro.Steps().end(),
                                      [](const std::unique_ptr<CMacroStep>& step) {
                                          return step->GetStepKind() == STEP_KIND_START_SERVER;
                                      });
    if (replaces && !document.OfferToSaveUnnamed())
        return result;
    CMacroLog log;
    if (!log.Open(result.logPath)) {
        result.errorText = LogCreateErrorText(result.logPath);
        return result;
    }
    result.started = true;
    CMacroRunWorker worker(macro, document, player, log);
    player.SetRunning(true);
    player.SetUnnamedMayGo(replaces);
    // The window's return value is not used; success or failure is read from the worker below.
    runWindow(worker);
    player.SetRunning(false);
    result.anyStepFailed = worker.AnyStepFailed();
    result.failures = worker.Failures();
    // Checked after the run, because a step may have opened a different site map with its own
    // path.
    if (document.GetServer() && !document.GetPathName().empty())
        result.siteMapNotSaved = !document.SaveTo(document.GetPathName());
    return result;
}
