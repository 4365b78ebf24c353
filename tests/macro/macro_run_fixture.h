#pragma once

// A macro played on a whole document session: the worker is driven as the run window drives
// it, and the document gets its replies while a step waits for one.

#include <chrono>
#include <string>
#include <vector>

#include "macro/macro.h"
#include "macro/macro_steps.h"
#include "macro/run/macro_player.h"
#include "macro/run/macro_run_worker.h"
#include "macro/run/run_macro.h"
#include "tests/support/document_session.h"

// The steps the run started, by position in the macro, and the images they were given.
class CRunRecorder : public IMacroRunListener {
public:
    explicit CRunRecorder(const CMacro& macro) : m_macro(macro) {}
    void StepImage(const CMacroStep* step, int image) override {
        if (image == STEP_IMAGE_RUNNING)
            started.push_back(m_macro.IndexOf(step));
        images.emplace_back(m_macro.IndexOf(step), image);
    }
    void CurrentStep(const CMacroStep*) override {}
    void Completed() override { completed = true; }

    std::vector<std::size_t> started;
    std::vector<std::pair<std::size_t, int>> images;
    bool completed = false;

private:
    const CMacro& m_macro;
};

// Steps the worker to its end; while it waits, hands the document its replies. False when a
// step waited longer than `limit` (the worker is stopped then).
inline bool DriveRun(CDocumentSession& session, CMacroRunWorker& worker,
                     std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    while (worker.CurrentPhase() != CSteppingWorker::Phase::Ended) {
        if (worker.IsWaiting() && !session.PumpUntil([&] { return !worker.IsWaiting(); }, limit)) {
            worker.Stop();
            return false;
        }
        worker.Step();
    }
    return worker.GetOutcome() == CSteppingWorker::Outcome::Ok;
}

// Appends a step of `Step` with the given properties.
template <class Step>
Step* AddStep(CMacro& macro, std::vector<std::pair<unsigned, std::string>> properties) {
    Step* step = macro.AddStep<Step>();
    for (const auto& [id, value] : properties)
        step->SetProperty(id, value);
    return step;
}

// The text of a file.
std::string ReadText(const std::string& path);
// The lines of a log with their time stamps taken off (each line's text after its tab).
std::vector<std::string> LogTexts(const std::string& path);
