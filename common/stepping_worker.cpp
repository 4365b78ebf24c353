#include "common/stepping_worker.h"

unsigned CSteppingWorker::HeadingId() const {
    return m_phase == Phase::Ended ? 0 : m_headings[static_cast<int>(m_phase)];
}

int CSteppingWorker::Step() {
    int result = kStepFinished;
    switch (m_phase) {
    case Phase::A:
        result = StepA();
        break;
    case Phase::B:
        result = StepB();
        break;
    case Phase::C:
        result = StepC();
        break;
    case Phase::Ended:
        return kStepFinished;
    }
    if (result < 0) {
        Stop();
        return kStepFailed;
    }
    if (result <= 100)
        return result;
    m_phase = static_cast<Phase>(static_cast<int>(m_phase) + 1);
    if (m_phase == Phase::Ended)
        m_outcome = Outcome::Ok;
    return kStepFinished;
}

void CSteppingWorker::Stop() {
    if (m_phase == Phase::Ended)
        return;
    CleanUp();
    m_phase = Phase::Ended;
    m_outcome = Outcome::Cancelled;
}

int ByteProgress(unsigned long long bytesRead, unsigned long long length) {
    if (length == 0 || bytesRead >= length)
        return 100;
    return static_cast<int>(bytesRead * 100 / length);
}

bool RunWorkerToEnd(CSteppingWorker& worker) {
    while (worker.CurrentPhase() != CSteppingWorker::Phase::Ended)
        worker.Step();
    return worker.GetOutcome() == CSteppingWorker::Outcome::Ok;
}
