#include "macro/run/macro_run_worker.h"

#include <cstdlib>

#include "common/string_table.h"
#include "macro/macro.h"
#include "macro/run/macro_player.h"
#include "macro/run/run_log.h"

CMacroRunWorker::CMacroRunWorker(CMacro& macro, CnavloDoc& document, CMacroPlayer& player,
                                 CMacroLog& log, IMacroRunListener* listener)
    : CSteppingWorker(IDS_RUNNING_MACRO, 0, 0, 0), m_macro(macro), m_document(document),
      m_player(player), m_log(log), m_listener(listener) {
    // A step that waits for its request goes on as soon as the outcome comes.
    m_player.SetOutcomeListener([this] { WakeUp(); });
}

CMacroRunWorker::~CMacroRunWorker() {
    m_player.SetOutcomeListener(nullptr);
}

bool CMacroRunWorker::IsWaiting() const {
    switch (CurrentPhase()) {
    case Phase::B:
        return m_current != nullptr && m_current->GetState() == STEP_RUNNING;
    case Phase::C:
        return m_waitAtEnd;
    default:
        return false;
    }
}

void CMacroRunWorker::Log(const std::string& text) {
    m_log.Write(text);
    SetStatus(text);
    if (m_listener)
        m_listener->CurrentStep(m_current);
}

void CMacroRunWorker::Image(const CMacroStep* step, int image) {
    if (m_listener)
        m_listener->StepImage(step, image);
}

CMacroStep* CMacroRunWorker::StepAfter(const CMacroStep* step) const {
    const std::size_t index = m_macro.IndexOf(step);
    return index + 1 < m_macro.Steps().size() ? m_macro.Steps()[index + 1].get() : nullptr;
}

// The reset lets a step play again when a group sends the run back to one already played, such as
// a server start inside that group.
void CMacroRunWorker::MoveTo(CMacroStep* step) {
    m_current = step;
    if (m_current)
        m_current->SetState(STEP_NOT_STARTED);
}

CMacroStep* CMacroRunWorker::GroupTarget(const CMacro& macro, const CMacroStep& group,
                                         unsigned actionProperty) {
    if (!group.CheckMandatory())
        return nullptr;
    const int action = std::atoi(group.PropertyValue(actionProperty).c_str());
    const CMacro::StepList& steps = macro.Steps();
    const std::size_t start = macro.IndexOf(&group);
    // Counts the server starts still to be found. With action 3 and the steps group, server A,
    // send, server B, it goes from 2 to 1 at A and to 0 at B, so B is returned.
    int serversToPass = action == 2 ? 1 : action == 3 ? 2 : 0;
    for (std::size_t i = start + 1; i < steps.size(); ++i) {
        const StepKind kind = steps[i]->GetStepKind();
        // A group end that is the last step gives null, as no step comes after it.
        if (action == 1 && kind == STEP_KIND_END_GROUP)
            return i + 1 < steps.size() ? steps[i + 1].get() : nullptr;
        if (serversToPass > 0 && kind == STEP_KIND_START_SERVER && --serversToPass == 0)
            return steps[i].get();
    }
    return nullptr;
}

int CMacroRunWorker::StepA() {
    m_player.ForgetStep();
    MoveTo(m_macro.Steps().empty() ? nullptr : m_macro.Steps().front().get());
    Log(std::string(LoadString(IDS_LOG_BEGINNING_MACRO)) + m_macro.GetName());
    return kStepFinished;
}

int CMacroRunWorker::StepB() {
    if (m_current == nullptr) {
        Log(std::string(LoadString(IDS_LOG_MACRO_COMPLETED)));
        if (m_listener)
            m_listener->Completed();
        return kStepFinished;
    }
    CMacroStep& step = *m_current;
    switch (step.GetState()) {
    case STEP_NOT_STARTED:
        Log(std::string(LoadString(IDS_LOG_STARTING_STEP)) + step.GetDisplayText());
        Image(&step, STEP_IMAGE_RUNNING);
        if (!m_player.Execute(step, m_document, 0))
            step.SetState(STEP_FAILED);
        return 0;
    case STEP_RUNNING:
        return 0; // its outcome has not come back yet
    case STEP_SUCCEEDED: {
        Log(std::string(LoadString(IDS_LOG_STEP_SUCCEEDED)));
        const StepKind kind = step.GetStepKind();
        CMacroStep* next = StepAfter(&step);
        if (kind == STEP_KIND_END_GROUP) {
            if (const CMacroStep* group = m_macro.FindEnclosingGroup(&step))
                next = GroupTarget(m_macro, *group, IDS_PROP_ON_SUCCESS);
        } else if (kind != STEP_KIND_START_SERVER && kind != STEP_KIND_START_GROUP) {
            Image(&step, STEP_IMAGE_SUCCEEDED);
        }
        MoveTo(next);
        return 0;
    }
    case STEP_FAILED: {
        m_anyFailed = true;
        const std::string error = step.GetErrorText();
        step.SetErrorText({});
        SetStatus(error);
        Log(std::string(LoadString(IDS_LOG_STEP_ERROR)) + error);
        m_failures.push_back(std::string(LoadString(IDS_LOG_STEP_ERROR)) + error);
        Image(&step, STEP_IMAGE_FAILED);
        CMacroStep* next = StepAfter(&step);
        if (const CMacroStep* group = m_macro.FindEnclosingGroup(&step))
            next = GroupTarget(m_macro, *group, IDS_PROP_ON_ERROR);
        MoveTo(next);
        return 0;
    }
    }
    return 0;
}

int CMacroRunWorker::StepC() {
    // The window stays, showing how the run ended, until "OK" closes it.
    return m_waitAtEnd ? 100 : kStepFinished;
}

void CMacroRunWorker::CleanUp() {
    // "Stop": the run ends here; a request still on its way reports to no step.
    m_player.ForgetStep();
    m_current = nullptr;
}
