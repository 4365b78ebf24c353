#include "macro/run/run_macro.h"

#include "macro/macro.h"
#include "macro/run/macro_player.h"
#include "macro/run/macro_run_worker.h"
#include "macro/run/run_log.h"
#include "sitemap/document/navlo_doc.h"

MacroRunResult RunMacro(CMacro& macro, CnavloDoc& document, CMacroPlayer& player,
                        const std::string& serverDirectory,
                        const std::function<bool(CMacroRunWorker&)>& runWindow) {
    MacroRunResult result;
    result.logPath = MacroLogPath(serverDirectory, macro.GetName());
    if (player.IsPlaying() || !document.OfferToSaveUnnamed())
        return result;
    CMacroLog log;
    if (!log.Open(result.logPath)) {
        result.errorText = LogCreateErrorText(result.logPath);
        return result;
    }
    result.started = true;
    CMacroRunWorker worker(macro, document, player, log);
    player.SetRunning(true);
    runWindow(worker);
    player.SetRunning(false);
    result.anyStepFailed = worker.AnyStepFailed();
    if (document.GetServer() && !document.GetPathName().empty())
        document.SaveTo(document.GetPathName());
    return result;
}
