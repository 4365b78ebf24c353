#include "macro/run/macro_player.h"

#include <cstdlib>

#include "common/string_table.h"
#include "macro/macro_step.h"
#include "macro/run/step_actions.h"

void CMacroPlayer::SetRunning(bool running) {
    m_running = running;
    if (!running) {
        ForgetStep();
        m_unnamedMayGo = false;
    }
}

void CMacroPlayer::ForgetStep() {
    m_step = nullptr;
    m_token = 0;
}

bool CMacroPlayer::Execute(CMacroStep& step, CnavloDoc& document, std::int64_t restartOffset) {
    step.SetState(STEP_RUNNING);
    step.SetErrorText({});
    if (restartOffset == 0)
        step.SetRestartAttempts(0);
    // The token is in place before the step posts anything: its requests carry it.
    m_step = &step;
    m_token = ++m_lastToken == 0 ? ++m_lastToken : m_lastToken;
    if (!step.CheckMandatory()) {
        step.SetErrorText(std::string(LoadString(IDS_STEP_MANDATORY_MISSING)));
        return false;
    }
    return ExecuteStepAction(step, document, restartOffset, !m_unnamedMayGo);
}

bool CMacroPlayer::RetryStep(CMacroStep& step, std::int64_t restartOffset) {
    const int allowed = std::atoi(step.PropertyValue(IDS_PROP_RESTART_ATTEMPTS).c_str());
    if (restartOffset <= 0 || step.GetRestartAttempts() >= allowed)
        return false;
    step.SetRestartAttempts(step.GetRestartAttempts() + 1);
    return true;
}

CMacroStep* CMacroPlayer::WaitingStep(std::uint32_t token) const {
    if (!m_running || m_step == nullptr || token == 0 || token != m_token ||
        m_step->GetState() != STEP_RUNNING)
        return nullptr;
    return m_step;
}

bool CMacroPlayer::OfferRestart(std::uint32_t token, std::int64_t restartOffset) {
    CMacroStep* step = WaitingStep(token);
    return step != nullptr && RetryStep(*step, restartOffset);
}

void CMacroPlayer::StepSucceeded(std::uint32_t token) {
    if (CMacroStep* step = WaitingStep(token)) {
        step->SetState(STEP_SUCCEEDED);
        if (m_outcomeHeard)
            m_outcomeHeard();
    }
}

void CMacroPlayer::StepFailed(std::uint32_t token, const std::string& errorText) {
    if (CMacroStep* step = WaitingStep(token)) {
        step->SetErrorText(errorText);
        step->SetState(STEP_FAILED);
        if (m_outcomeHeard)
            m_outcomeHeard();
    }
}
