#include "shell/dialogs/worker_dialog.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "common/stepping_worker.h"
#include "shell/dialogs/dialog_support.h"

namespace {

// How long one run of steps may hold the event loop.
constexpr qint64 kSliceMilliseconds = 15;

} // namespace

CWorkerDialog::CWorkerDialog(QWidget* parent, CSteppingWorker& worker)
    : QDialog(parent), m_worker(worker) {
    setWindowTitle(TableText(worker.TitleId()));
    setModal(true);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_heading = new QLabel(this);
    m_heading->setObjectName(QStringLiteral("heading"));
    m_heading->setTextFormat(Qt::PlainText);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setMinimumWidth(DialogUnitsX(this, 200));
    m_stop = new QPushButton(TableText(IDS_WORKER_STOP), this);
    m_stop->setObjectName(QStringLiteral("stop"));
    m_stop->setDefault(true);
    connect(m_stop, &QPushButton::clicked, this, &CWorkerDialog::reject);
    m_worker.SetWakeUp([this] {
        if (m_started)
            ScheduleSteps();
    });

    m_layout = new QVBoxLayout(this);
    m_layout->addWidget(m_heading);
    m_layout->addWidget(m_status);
    m_layout->addWidget(m_progress);
    m_layout->addWidget(m_stop, 0, Qt::AlignHCenter);
    ShowHeading();
}

void CWorkerDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_started) {
        m_started = true;
        ScheduleSteps();
    }
}

CWorkerDialog::~CWorkerDialog() {
    m_worker.SetWakeUp(nullptr);
}

void CWorkerDialog::ScheduleSteps() {
    // Queued: the events that came meanwhile, "Stop" among them, are handled first. One run
    // at a time is ever queued, however often the worker wakes.
    if (m_stepsQueued)
        return;
    m_stepsQueued = true;
    QTimer::singleShot(0, this, &CWorkerDialog::RunSteps);
}

void CWorkerDialog::ShowHeading() {
    const unsigned id = m_worker.HeadingId();
    m_heading->setText(id == 0 ? QString() : TableText(id));
}

void CWorkerDialog::ShowProgress(int value) {
    const QString status = QString::fromStdString(m_worker.StatusText());
    if (status != m_status->toolTip()) {
        // A deep folder's path loses its middle, so that the folder's own name stays in view.
        const int width = std::max(m_status->width(), m_status->minimumWidth());
        m_status->setText(m_status->fontMetrics().elidedText(status, Qt::ElideMiddle, width));
        m_status->setToolTip(status);
    }
    if (value != m_progress->value())
        m_progress->setValue(value);
}

void CWorkerDialog::RunSteps() {
    m_stepsQueued = false;
    if (m_worker.CurrentPhase() == CSteppingWorker::Phase::Ended) {
        Finish(); // stopped before this run came
        return;
    }
    QElapsedTimer slice;
    slice.start();
    int value = 0;
    do {
        value = m_worker.Step();
        if (value == kStepFailed || m_worker.CurrentPhase() == CSteppingWorker::Phase::Ended) {
            Finish();
            return;
        }
        if (value > 100) {
            ShowHeading(); // the next phase has begun
            break;
        }
        if (m_worker.IsWaiting())
            break;
    } while (slice.elapsed() < kSliceMilliseconds);
    if (value <= 100)
        ShowProgress(value);
    else
        ShowProgress(m_progress->value());
    // A worker that waits for a reply is left alone until it wakes up.
    if (!m_worker.IsWaiting())
        ScheduleSteps();
}

void CWorkerDialog::Finish() {
    if (m_worker.GetOutcome() == CSteppingWorker::Outcome::Ok)
        QDialog::accept();
    else
        QDialog::reject();
}

void CWorkerDialog::reject() {
    m_worker.Stop();
    QDialog::reject();
}

bool RunWorkerDialog(QWidget* parent, CSteppingWorker& worker) {
    CWorkerDialog dialog(parent, worker);
    return dialog.exec() == QDialog::Accepted;
}
