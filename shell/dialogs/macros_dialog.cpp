/*
 * Lists the macros of a collection and lets the user edit, delete or run one, or switch recording.
 * Edit and Delete work on the collection at once and keep the dialog open; Run and the recording
 * button only note the choice in m_result and close, and the caller of RunMacrosDialog acts on it.
 * Each list item carries its macro's address, which SelectedMacro looks up in the collection
 * before a command uses it. Code that changes the list blocks its signals and then sets the
 * buttons itself.
 */
#include "shell/dialogs/macros_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/dialogs/dialog_support.h"
#include "shell/dialogs/edit_macro_dialog.h"

namespace {

constexpr int kMacroRole = Qt::UserRole;

} // namespace

CMacrosDialog::CMacrosDialog(QWidget* parent, CMacroCollection& macros, CMacro* recording,
                             std::function<void()> help)
    : QDialog(parent), m_macros(macros), m_recording(recording), m_help(std::move(help)) {
    setWindowTitle(TableText(IDS_MACROS_TITLE));
    // Closing the dialog without a choice thus hands back the recording macro it was given.
    m_result.recording = recording;

    auto* label = new QLabel(TableText(IDS_MACRO_NAME_LABEL), this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("macros"));
    // The list is sorted by name, so a row number says nothing about the place in the collection;
    // items are matched by the address they carry.
    m_list->setSortingEnabled(true);
    m_list->setMinimumSize(DialogUnitsX(this, 130), DialogUnitsY(this, 90));
    label->setBuddy(m_list);

    const auto button = [this](unsigned textId, const char* name) {
        return DialogButton(this, textId, name);
    };
    QPushButton* ok = button(IDS_MSGDLG_BUTTON_OK, "ok");
    ok->setDefault(true);
    // One button with two tasks: it stops a running recording, or resumes recording into the
    // selected macro.
    m_resume = button(recording ? IDS_MACRO_STOP_RECORDING : IDS_MACRO_RESUME_RECORDING, "resume");
    m_edit = button(IDS_MACRO_EDIT, "edit");
    m_delete = button(IDS_MACRO_DELETE, "delete");
    m_run = button(IDS_MACRO_RUN, "run");
    // "OK" only closes: nothing is chosen.
    connect(ok, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_resume, &QPushButton::clicked, this, &CMacrosDialog::OnRecording);
    connect(m_edit, &QPushButton::clicked, this, &CMacrosDialog::OnEdit);
    connect(m_delete, &QPushButton::clicked, this, &CMacrosDialog::OnDelete);
    connect(m_run, &QPushButton::clicked, this, &CMacrosDialog::OnRun);

    auto* left = new QVBoxLayout;
    left->addWidget(label);
    left->addWidget(m_list, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(ok);
    right->addSpacing(DialogUnitsY(this, 8));
    right->addWidget(m_run);
    right->addWidget(m_edit);
    right->addWidget(m_delete);
    right->addWidget(m_resume);
    right->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right);

    m_edit->setEnabled(false);
    m_delete->setEnabled(false);
    m_run->setEnabled(false);
    // Stopping needs no selection, so the button is usable from the start while recording;
    // resuming has to wait for a selected macro.
    m_resume->setEnabled(recording != nullptr);
    FillList();
    connect(m_list, &QListWidget::itemSelectionChanged, this, &CMacrosDialog::OnSelected);
}

void CMacrosDialog::FillList() {
    // Without this, emptying the list could call OnSelected halfway through. The selection is lost
    // here, so the caller has to restore it and set the buttons.
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    for (const auto& macro : m_macros.Macros()) {
        auto* item = new QListWidgetItem(QString::fromStdString(macro->GetName()));
        item->setData(kMacroRole, QVariant::fromValue(reinterpret_cast<quintptr>(macro.get())));
        m_list->addItem(item);
    }
}

// The stored address is only compared with those in the collection, so an outdated one gives null
// and is not followed.
CMacro* CMacrosDialog::SelectedMacro() const {
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return nullptr;
    auto* macro = reinterpret_cast<CMacro*>(selected.front()->data(kMacroRole).value<quintptr>());
    // Only a macro still in the collection is handed on.
    for (const auto& stored : m_macros.Macros())
        if (stored.get() == macro)
            return macro;
    return nullptr;
}

// Leaves the recording button to the callers, since during a recording it must stay enabled
// whatever is selected.
void CMacrosDialog::EnableForMacro(bool selected) {
    m_edit->setEnabled(selected);
    m_delete->setEnabled(selected);
    // A run while recording would record the run's own steps into the recording macro.
    m_run->setEnabled(selected && !m_recording);
}

void CMacrosDialog::OnSelected() {
    const bool selected = SelectedMacro() != nullptr;
    EnableForMacro(selected);
    if (!m_recording)
        m_resume->setEnabled(selected);
}

void CMacrosDialog::OnEdit() {
    CMacro* macro = SelectedMacro();
    if (!macro)
        return;
    EditMacro(this, *macro, m_macros, m_help, m_recording);
    // The edit may have changed the name, so the list is built again with the current names and
    // sorted anew.
    FillList();
    // The name is read after the edit. Two macros named "Login" would both be found, so the
    // address decides between them.
    const QList<QListWidgetItem*> found =
        m_list->findItems(QString::fromStdString(macro->GetName()), Qt::MatchExactly);
    QListWidgetItem* item = nullptr;
    for (QListWidgetItem* candidate : found)
        if (candidate->data(kMacroRole).value<quintptr>() == reinterpret_cast<quintptr>(macro))
            item = candidate;
    {
        const QSignalBlocker quiet(m_list);
        m_list->setCurrentItem(item);
    }
    // The signals were blocked while the item was selected, so OnSelected did not run and the
    // buttons are set here.
    EnableForMacro(item != nullptr);
    if (!m_recording)
        m_resume->setEnabled(false);
}

void CMacrosDialog::OnDelete() {
    CMacro* macro = SelectedMacro();
    if (!macro)
        return;
    {
        // Deleting the item takes it out of the list, and Qt may then make a neighbour current.
        // The two calls after it clear that, so a second press of Delete cannot hit another macro.
        const QSignalBlocker quiet(m_list);
        delete m_list->selectedItems().front();
        m_list->setCurrentItem(nullptr);
        m_list->clearSelection();
    }
    // Comes after the item is deleted, so that no item carries the address of a removed macro.
    m_macros.Remove(macro);
    EnableForMacro(false);
    if (!m_recording)
        m_resume->setEnabled(false);
}

void CMacrosDialog::OnRecording() {
    if (m_recording) {
        // Null means "stop recording" here; recordingChosen, set below, tells this from a dialog
        // closed without a choice.
        m_result.recording = nullptr;
    } else {
        m_result.recording = SelectedMacro();
        // With nothing selected there is no macro to resume, and the dialog stays open.
        if (!m_result.recording)
            return;
    }
    m_result.recordingChosen = true;
    accept();
}

void CMacrosDialog::OnRun() {
    m_result.run = SelectedMacro();
    // Closes with reject() although a macro was chosen: RunMacrosDialog ignores the return code of
    // exec() and reads only Result().
    reject();
}

MacrosDialogResult RunMacrosDialog(QWidget* parent, CMacroCollection& macros, CMacro* recording,
                                   std::function<void()> help) {
    CMacrosDialog dialog(parent, macros, recording, std::move(help));
    dialog.exec();
    return dialog.Result();
}
