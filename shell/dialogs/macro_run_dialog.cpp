/*
 * Shows a macro's steps as a tree while a worker runs them, and offers the log at the end. Calls
 * for a step find its tree item by the step's pointer, then mark or select it; Completed turns the
 * stop button into OK and brings up the log button.
 */
#include "shell/dialogs/macro_run_dialog.h"

#include <QDesktopServices>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "shell/dialogs/dialog_support.h"
#include "shell/dialogs/macro_tree.h"

CMacroRunDialog::CMacroRunDialog(QWidget* parent, CMacroRunWorker& worker, const CMacro& macro,
                                 std::string logPath, bool closeAtEnd)
    : CWorkerDialog(parent, worker), m_worker(worker), m_logPath(std::move(logPath)) {
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("steps"));
    m_tree->setHeaderHidden(true);
    m_tree->setMinimumSize(DialogUnitsX(this, 220), DialogUnitsY(this, 110));
    // Index 0 puts the tree above what CWorkerDialog has laid out.
    Layout()->insertWidget(0, m_tree);
    FillTree(m_tree, macro);
    m_tree->expandAll();

    m_viewLog = new QPushButton(TableText(IDS_VIEW_LOG), this);
    m_viewLog->setObjectName(QStringLiteral("viewLog"));
    m_viewLog->setVisible(false);
    m_viewLog->setEnabled(false);
    connect(m_viewLog, &QPushButton::clicked, this, &CMacroRunDialog::ViewLog);
    Layout()->addWidget(m_viewLog, 0, Qt::AlignHCenter);

    // Set last, when the tree and the button that the callbacks use exist.
    worker.SetListener(this);
    worker.SetWaitAtEnd(!closeAtEnd);
}

void CMacroRunDialog::StepImage(const CMacroStep* step, int stateImage) {
    // A step without an item in the tree is passed over.
    if (QTreeWidgetItem* item = FindStepItem(m_tree, step))
        SetStepState(item, stateImage);
}

void CMacroRunDialog::CurrentStep(const CMacroStep* step) {
    if (QTreeWidgetItem* item = FindStepItem(m_tree, step)) {
        m_tree->setCurrentItem(item);
        m_tree->scrollToItem(item);
    }
}

void CMacroRunDialog::Completed() {
    // The text alone changes here; the button keeps its connections.
    StopButton()->setText(TableText(IDS_MSGDLG_BUTTON_OK));
    m_viewLog->setVisible(true);
    m_viewLog->setEnabled(true);
}

void CMacroRunDialog::ViewLog() {
    // The desktop's text viewer stands in for the program's own.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(m_logPath)));
}
