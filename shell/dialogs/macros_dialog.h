#pragma once

#include <QDialog>
#include <functional>

#include "macro/macro_collection.h"

class QListWidget;
class QListWidgetItem;
class QPushButton;

// What the Macros dialog hands back to the main frame.
struct MacrosDialogResult {
    // Closed through "Resume Recording" / "Stop Recording".
    bool recordingChosen = false;
    // With recordingChosen: none to stop the recording, else the stored macro to record further
    // (still in the collection: the frame takes it out). Otherwise the recording macro given.
    CMacro* recording = nullptr;
    // Closed through "Run": the stored macro to run; else none.
    CMacro* run = nullptr;
};

// "Macros": the stored macros by name, to run, edit, delete or record further; "Stop
// Recording" while a macro is being recorded. Edit and Delete change the collection at once.
class CMacrosDialog : public QDialog {
    Q_OBJECT

public:
    // `recording` is the macro being recorded (not in `macros`), or none.
    CMacrosDialog(QWidget* parent, CMacroCollection& macros, CMacro* recording,
                  std::function<void()> help = {});

    const MacrosDialogResult& Result() const { return m_result; }

private:
    void FillList();
    void OnSelected();
    void OnEdit();
    void OnDelete();
    void OnRecording();
    void OnRun();
    CMacro* SelectedMacro() const;
    void EnableForMacro(bool selected);

    CMacroCollection& m_macros;
    CMacro* m_recording;
    std::function<void()> m_help;
    QListWidget* m_list = nullptr;
    QPushButton* m_resume = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_run = nullptr;
    MacrosDialogResult m_result;
};

// Runs the Macros dialog. `help` serves the Edit Macro dialog's Help button.
MacrosDialogResult RunMacrosDialog(QWidget* parent, CMacroCollection& macros, CMacro* recording,
                                   std::function<void()> help = {});
