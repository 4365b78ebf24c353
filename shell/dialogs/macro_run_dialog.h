#pragma once

#include "macro/run/macro_run_worker.h"
#include "shell/dialogs/worker_dialog.h"

class CMacro;
class QTreeWidget;

// "Running Macro": the macro's steps as a tree, each with the state of its run (running,
// succeeded, failed), the line last logged as the status, "Stop", and "View Log" once the macro
// has ended, when "Stop" reads "OK". Unless told to close at the end, it stays open until the
// user presses "OK".
class CMacroRunDialog : public CWorkerDialog, private IMacroRunListener {
    Q_OBJECT

public:
    CMacroRunDialog(QWidget* parent, CMacroRunWorker& worker, const CMacro& macro,
                    std::string logPath, bool closeAtEnd);

private:
    void StepImage(const CMacroStep* step, int stateImage) override;
    void CurrentStep(const CMacroStep* step) override;
    void Completed() override;
    void ViewLog();

    CMacroRunWorker& m_worker;
    QTreeWidget* m_tree = nullptr;
    QPushButton* m_viewLog = nullptr;
    std::string m_logPath;
};
