#pragma once

#include <QDialog>

class CSteppingWorker;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// The modal progress dialog of a stepping worker: its title, the running phase's heading, the
// status text the worker wants shown, a progress bar and "Stop". Steps run from queued calls,
// a few milliseconds' worth at a time, so the window paints and "Stop" is seen between them; a
// worker that waits for a reply is stepped again when it wakes up, not on a timer.
// Ends with Accepted when the worker ended with OK; failure, "Stop" and closing the window end
// it with Rejected (after the worker's clean-up).
class CWorkerDialog : public QDialog {
    Q_OBJECT

public:
    CWorkerDialog(QWidget* parent, CSteppingWorker& worker);
    ~CWorkerDialog() override;

    void reject() override; // "Stop", Escape and the close button

protected:
    void showEvent(QShowEvent* event) override;
    // For dialogs built on this one: its layout (heading, status, progress, Stop) and Stop.
    QVBoxLayout* Layout() const { return m_layout; }
    QPushButton* StopButton() const { return m_stop; }

private:
    void ScheduleSteps();
    void RunSteps();
    void ShowHeading();
    void ShowProgress(int value);
    void Finish();

    CSteppingWorker& m_worker;
    QLabel* m_heading = nullptr;
    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QPushButton* m_stop = nullptr;
    bool m_started = false;
    bool m_stepsQueued = false;
};

// Runs the worker in its dialog; true when it ended with OK.
bool RunWorkerDialog(QWidget* parent, CSteppingWorker& worker);
