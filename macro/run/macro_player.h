#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "sitemap/macro_hooks.h"

class CMacroStep;
class CnavloDoc;

// Plays macro steps against the server document: runs a step (Execute), and hears from the
// document how the requests it made end. While the running flag is set, the step that runs
// now is the only one an outcome can reach: each Execute takes a new token, the document
// stamps the step's requests with it, and outcomes with any other token are ignored.
class CMacroPlayer : public IMacroPlayer {
public:
    // The running flag: set only while a macro runs. Clearing it forgets the running step.
    void SetRunning(bool running);
    bool IsPlaying() const override { return m_running; }
    std::uint32_t StepToken() const override { return m_token; }
    CMacroStep* CurrentStep() const { return m_step; }
    // The user let the unnamed site map go before this run: its start-server steps do not ask
    // again. Cleared with the running flag.
    void SetUnnamedMayGo(bool mayGo) { m_unnamedMayGo = mayGo; }
    // No step is running any more (the run was stopped): its outcomes are ignored from now on.
    void ForgetStep();
    // Called once the running step's outcome has come (null: nobody listens).
    void SetOutcomeListener(std::function<void()> listener) {
        m_outcomeHeard = std::move(listener);
    }

    // Starts `step` on `document` as the running step, going on from `restartOffset` bytes of
    // a transfer. State 3 while it waits for its request, 2 when it is done at once; false,
    // with the step's error text set, when it could not start.
    bool Execute(CMacroStep& step, CnavloDoc& document, std::int64_t restartOffset);
    // A transfer made for `step` broke after `restartOffset` bytes: true when the step has
    // restart attempts left (one is used up) and the document should go on from there.
    static bool RetryStep(CMacroStep& step, std::int64_t restartOffset);

    bool OfferRestart(std::uint32_t token, std::int64_t restartOffset) override;
    void StepSucceeded(std::uint32_t token) override;
    void StepFailed(std::uint32_t token, const std::string& errorText) override;

private:
    // The running step, when `token` is its token and it still waits for an outcome.
    CMacroStep* WaitingStep(std::uint32_t token) const;

    std::function<void()> m_outcomeHeard;
    bool m_running = false;
    bool m_unnamedMayGo = false;
    CMacroStep* m_step = nullptr;
    std::uint32_t m_token = 0; // 0 while no step runs
    std::uint32_t m_lastToken = 0;
};
