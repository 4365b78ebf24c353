#pragma once

#include <functional>
#include <string>

class CFTP_Node;

// What a step of a stepping worker returns: 0-100 while its phase goes on (that much done),
// kStepFinished (any value above 100) when the phase is finished, a negative value on failure.
inline constexpr int kStepFinished = 101;
inline constexpr int kStepFailed = -1;

// Long work done in small steps on the user-interface thread, so that a window can run its
// event loop between them and see "Stop". The work has three phases, A, B and C, each a
// step called again and again until it says it is finished. The worker has no window: a
// dialog drives it with queued calls (shell), RunWorkerToEnd drives it without one.
//
// While a worker runs, the site map may lose nodes (a reply applied between two steps); the
// owner of the deletion listener passes each one to NodeDeleted before it goes.
class CSteppingWorker {
public:
    enum class Phase { A, B, C, Ended };
    enum class Outcome { Running, Ok, Cancelled };

    // The title and the three phase headings are string ids; 0 is an empty heading.
    CSteppingWorker(unsigned titleId, unsigned headingA, unsigned headingB, unsigned headingC)
        : m_titleId(titleId), m_headings{headingA, headingB, headingC} {}
    virtual ~CSteppingWorker() = default;
    CSteppingWorker(const CSteppingWorker&) = delete;
    CSteppingWorker& operator=(const CSteppingWorker&) = delete;

    unsigned TitleId() const { return m_titleId; }
    Phase CurrentPhase() const { return m_phase; }
    // The heading string id of the running phase; 0 for none or once ended.
    unsigned HeadingId() const;
    // The status text the running phase wants shown.
    const std::string& StatusText() const { return m_status; }
    Outcome GetOutcome() const { return m_outcome; }

    // Runs one step of the running phase. Returns its progress (0-100) while the phase goes
    // on; kStepFinished when the phase ended (the next phase, or the end with Ok, follows);
    // kStepFailed when the step failed (the clean-up ran, the outcome is Cancelled). Does
    // nothing once ended and returns kStepFinished.
    int Step();
    // "Stop": runs the clean-up and ends with Cancelled. Nothing once ended.
    void Stop();

    // True while the running phase only waits for something outside the worker (a reply from
    // the server): a dialog then leaves it alone until it wakes up.
    virtual bool IsWaiting() const { return false; }
    // Called when a waiting worker has work again (the reply it waited for came), at once: the
    // next step starts on the reply, with no interval between.
    void SetWakeUp(std::function<void()> wakeUp) { m_wakeUp = std::move(wakeUp); }

    // A node of the site map is about to be deleted: forget every reference to it.
    virtual void NodeDeleted(CFTP_Node* /*node*/) {}

protected:
    virtual int StepA() { return kStepFinished; }
    virtual int StepB() { return kStepFinished; }
    virtual int StepC() { return kStepFinished; }
    // Undoes what a failed or stopped worker had begun.
    virtual void CleanUp() {}
    void SetStatus(std::string text) { m_status = std::move(text); }
    void WakeUp() {
        if (m_wakeUp)
            m_wakeUp();
    }

private:
    std::function<void()> m_wakeUp;
    unsigned m_titleId;
    unsigned m_headings[3];
    Phase m_phase = Phase::A;
    Outcome m_outcome = Outcome::Running;
    std::string m_status;
};

// Progress of a reader: bytes × 100 / length, capped at 100, and 100 for an empty input.
// In 64 bits, so that large files never give a negative value (a failure).
int ByteProgress(unsigned long long bytesRead, unsigned long long length);

// Runs a worker to its end without a window: true when it ended with Ok.
bool RunWorkerToEnd(CSteppingWorker& worker);
