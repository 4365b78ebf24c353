#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/stepping_worker.h"

class CMacro;
class CMacroLog;
class CMacroPlayer;
class CMacroStep;
class CnavloDoc;

// State images of the steps in the run window's tree.
enum StepStateImage : int {
    STEP_IMAGE_NONE = 0,
    STEP_IMAGE_SUCCEEDED = 1,
    STEP_IMAGE_FAILED = 2,
    STEP_IMAGE_RUNNING = 3,
};

// What the run window shows of a run.
class IMacroRunListener {
public:
    virtual ~IMacroRunListener() = default;
    virtual void StepImage(const CMacroStep* step, int stateImage) = 0;
    // A line was logged (it is also the status text): select this step's item (null: none).
    virtual void CurrentStep(const CMacroStep* step) = 0;
    // The macro has ended: "Stop" becomes "OK" and "View Log" can be used.
    virtual void Completed() = 0;
};

// Runs a macro's steps one at a time on the document, logging each, and goes where the
// control groups say after a step fails or a group succeeds. Phase A starts the run, phase B
// is called again and again until no step is left, phase C waits for the window to close
// (or ends at once when nobody waits for it).
class CMacroRunWorker : public CSteppingWorker {
public:
    CMacroRunWorker(CMacro& macro, CnavloDoc& document, CMacroPlayer& player, CMacroLog& log,
                    IMacroRunListener* listener = nullptr);
    ~CMacroRunWorker() override;

    // The run window attaches itself before the run starts.
    void SetListener(IMacroRunListener* listener) { m_listener = listener; }
    // Whether phase C stays until "OK" is pressed (the run window) or ends at once.
    void SetWaitAtEnd(bool wait) { m_waitAtEnd = wait; }
    bool IsWaiting() const override;
    bool AnyStepFailed() const { return m_anyFailed; }
    // The log lines of the steps that failed, in order.
    const std::vector<std::string>& Failures() const { return m_failures; }
    const CMacroStep* CurrentStep() const { return m_current; }

    // Where a group sends the run for the action stored in `actionProperty` ("On Error" or
    // "On Success"): 1 after the group's end, 2 the first server start after the group's
    // start, 3 the second; none (the macro ends) for 4, an empty or any other value, or a
    // group whose mandatory properties are missing.
    static CMacroStep* GroupTarget(const CMacro& macro, const CMacroStep& group,
                                   unsigned actionProperty);

protected:
    int StepA() override;
    int StepB() override;
    int StepC() override;
    void CleanUp() override;

private:
    void Log(const std::string& text);
    void Image(const CMacroStep* step, int image);
    // Makes `step` (or none) the current step, not started; the next position follows it.
    void MoveTo(CMacroStep* step);
    CMacroStep* StepAfter(const CMacroStep* step) const;

    CMacro& m_macro;
    CnavloDoc& m_document;
    CMacroPlayer& m_player;
    CMacroLog& m_log;
    IMacroRunListener* m_listener;
    CMacroStep* m_current = nullptr;
    bool m_waitAtEnd = false;
    bool m_anyFailed = false;
    std::vector<std::string> m_failures;
};
