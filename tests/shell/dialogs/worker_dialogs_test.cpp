// The progress dialog that steps a worker, the Find Files dialog and the file dialogs' filters.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <vector>

#include "common/stepping_worker.h"
#include "common/string_ids.h"
#include "shell/dialogs/file_dialog_filter.h"
#include "shell/dialogs/find_file_dialog.h"
#include "shell/dialogs/message_dialog.h"
#include "shell/dialogs/worker_dialog.h"
#include "shell/table_text.h"
#include "tests/shell/dialogs/dialog_tests.h"
#include "tests/shell/dialogs/modal_answer.h"

namespace {

// Aborts through qFatal when the name or the type doesn't match, so callers use the result without
// a null check. The default type covers any button that only needs click() or text().
template <class T = QAbstractButton> T* Child(QWidget* dialog, const QString& name) {
    T* child = dialog->findChild<T*>(name);
    if (!child)
        qFatal("no widget %s", qPrintable(name));
    return child;
}

// A worker of a few steps per phase that records what its dialog shows as each step begins.
// `fail` makes that step of phase B fail; `endless` keeps phase A going until stopped.
class CTestWorker : public CSteppingWorker {
public:
    // A copy of the dialog's two labels, taken before the step changes anything, so it shows what
    // the earlier steps left there.
    struct Seen {
        QString heading;
        QString status;
    };

    // The first string shows up as the window title, the other three as the headings of phases A,
    // B and C.
    CTestWorker()
        : CSteppingWorker(IDS_IMPORTING_INDEX, IDS_ANALYSING_INDEX, IDS_PROCESSING_INDEX,
                          IDS_PROCESSING_FOLDER) {}

    // May stay null, as it does where RunWorkerDialog makes the dialog itself; Record() then keeps
    // no label texts.
    QWidget* dialog = nullptr;
    // Counted from 0, so -1 matches no step.
    int failAtB = -1;
    bool endless = false;
    std::function<void(int)> onStepA; // called with the step's number
    std::string statusA = "status of A";

    std::vector<Seen> seen;
    // Raised as a step begins, so a phase's count includes the step that finished or failed it.
    int steps[3] = {0, 0, 0};
    int cleanUps = 0;
    int stepsAfterCleanUp = 0;

protected:
    // Returns a percentage or an end code. Steps 0 and 1 give 0 and 50 and step 2 finishes, making
    // three calls. When endless, the value runs through 0 to 99 again and again and the phase
    // doesn't end by itself.
    int StepA() override {
        // Must come before SetStatus, or the record would hold this step's status and not the one
        // left on show.
        Record();
        const int n = steps[0]++;
        // The count has already gone up here: within the callback for step n, steps[0] is n + 1.
        if (onStepA)
            onStepA(n);
        SetStatus(statusA);
        if (endless)
            return n % 100;
        return n < 2 ? 50 * n : kStepFinished;
    }
    int StepB() override {
        Record();
        const int n = steps[1]++;
        SetStatus("status of B");
        if (n == failAtB)
            return kStepFailed;
        return n < 2 ? 50 * n : kStepFinished;
    }
    int StepC() override {
        Record();
        ++steps[2];
        return kStepFinished;
    }
    void CleanUp() override { ++cleanUps; }

public:
    bool waiting = false;
    bool IsWaiting() const override { return waiting; }
    // What the reply a waiting worker waits for does when it comes.
    void ReplyCame() {
        // Cleared first, so that whatever WakeUp() sets going finds IsWaiting() false.
        waiting = false;
        WakeUp();
    }

private:
    void Record() {
        if (cleanUps != 0)
            ++stepsAfterCleanUp;
        if (dialog)
            seen.push_back({Child<QLabel>(dialog, "heading")->text(),
                            Child<QLabel>(dialog, "status")->text()});
    }
};

// The first record seen for each heading, in order of appearance.
QStringList HeadingsSeen(const CTestWorker& worker) {
    QStringList headings;
    // Only neighbouring records are compared, so a heading that came back after another would be
    // listed twice and fail the comparison with the expected list.
    for (const CTestWorker::Seen& seen : worker.seen)
        if (headings.isEmpty() || headings.back() != seen.heading)
            headings << seen.heading;
    return headings;
}

// Gives the status from the heading's first record. The fallback text matches no real status, so a
// phase that was skipped shows up by name in the failed comparison.
QString StatusAsPhaseBegan(const CTestWorker& worker, const QString& heading) {
    for (const CTestWorker::Seen& seen : worker.seen)
        if (seen.heading == heading)
            return seen.status;
    return QStringLiteral("(phase never ran)");
}

} // namespace

// Qt Test runs each private slot as a test of its own, except that a slot ending in _data fills
// the rows for the slot it is named after.
class TestWorkerDialogs : public QObject {
    Q_OBJECT

private slots:
    void runsEveryPhaseToAccepted();
    void failingStepEndsRejectedAfterCleanUp();
    void stopWhileRunningEndsRejected();
    void aWaitingWorkerGoesOnWhenItsReplyComes();
    void findDialogReturnsItsValues();
    void findDialogTextLength_data();
    void findDialogTextLength();
    void fileDialogFilters_data();
    void fileDialogFilters();
    void screenshots();
};

void TestWorkerDialogs::runsEveryPhaseToAccepted() {
    CTestWorker worker;
    CWorkerDialog dialog(nullptr, worker);
    // Set before exec(), so that the very first step is already recorded.
    worker.dialog = &dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Importing Index"));

    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(worker.GetOutcome(), CSteppingWorker::Outcome::Ok);
    QCOMPARE(HeadingsSeen(worker), (QStringList{"Analysing index file format",
                                                "Processing index file", "Processing folder:"}));
    // The status a phase left is on show when the next one begins.
    QCOMPARE(StatusAsPhaseBegan(worker, "Processing index file"), QStringLiteral("status of A"));
    QCOMPARE(StatusAsPhaseBegan(worker, "Processing folder:"), QStringLiteral("status of B"));
    QCOMPARE(worker.steps[0], 3);
    QCOMPARE(worker.steps[1], 3);
    QCOMPARE(worker.steps[2], 1);
    // A run that ends well does no clean-up; the tests of a failed and a stopped run expect
    // exactly one.
    QCOMPARE(worker.cleanUps, 0);
}

void TestWorkerDialogs::failingStepEndsRejectedAfterCleanUp() {
    CTestWorker worker;
    // Step 0 of phase B passes and step 1 fails, hence two steps in B and none in C.
    worker.failAtB = 1;
    QVERIFY(!RunWorkerDialog(nullptr, worker));
    QCOMPARE(worker.GetOutcome(), CSteppingWorker::Outcome::Cancelled);
    QCOMPARE(worker.cleanUps, 1);
    QCOMPARE(worker.steps[1], 2);
    QCOMPARE(worker.steps[2], 0);
    QCOMPARE(worker.stepsAfterCleanUp, 0);
}

void TestWorkerDialogs::stopWhileRunningEndsRejected() {
    CTestWorker worker;
    worker.endless = true;
    CWorkerDialog dialog(nullptr, worker);
    worker.dialog = &dialog;
    auto* stop = Child<QPushButton>(&dialog, "stop");
    QCOMPARE(stop->text(), QStringLiteral("Stop"));
    // A user's click some way into the work, seen between two runs of steps.
    worker.onStepA = [stop](int n) {
        // The zero timer puts the click off until the event loop runs again, so it never lands
        // inside a step. Testing for equality queues it just once.
        if (n == 200)
            QTimer::singleShot(0, stop, [stop] { QTest::mouseClick(stop, Qt::LeftButton); });
    };

    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    // Step 200 is the 201st call, so the count must have passed 200 by the time the click is
    // queued.
    QVERIFY(worker.steps[0] > 200);
    QCOMPARE(worker.GetOutcome(), CSteppingWorker::Outcome::Cancelled);
    QCOMPARE(worker.cleanUps, 1);
    // A run of steps queued before the click finds the worker ended.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(worker.stepsAfterCleanUp, 0);
    QCOMPARE(worker.cleanUps, 1);
    QCOMPARE(worker.steps[1], 0);
}

void TestWorkerDialogs::aWaitingWorkerGoesOnWhenItsReplyComes() {
    CTestWorker worker;
    // No real count is -1, so the comparison fails if the timer never fired.
    int stepsWhileWaiting = -1;
    worker.onStepA = [&worker, &stepsWhileWaiting](int n) {
        // Step 1 is the second call, so the count stands at 2 while waiting. Were the dialog to go
        // on stepping, the timer would read more than 2.
        if (n != 1)
            return;
        worker.waiting = true;
        // The reply comes a while later; until then the dialog leaves the worker alone.
        QTimer::singleShot(100, [&worker, &stepsWhileWaiting] {
            stepsWhileWaiting = worker.steps[0];
            worker.ReplyCame();
            worker.ReplyCame(); // a second wake queues no second run of steps
        });
    };

    QVERIFY(RunWorkerDialog(nullptr, worker));
    QCOMPARE(stepsWhileWaiting, 2);
    QCOMPARE(worker.steps[0], 3);
    QCOMPARE(worker.steps[1], 3);
    QCOMPARE(worker.steps[2], 1);
}

void TestWorkerDialogs::findDialogReturnsItsValues() {
    FindFilesValues values;
    bool checkedAtFirst = false;
    QString heading;
    QString okText;
    // Has to exist before the dialog runs, since RunFindFileDialog returns only when the dialog is
    // closed. What the dialog showed is kept in locals and checked afterwards.
    CModalAnswer<CFindFileDialog> answer([&](CFindFileDialog* dialog) {
        checkedAtFirst = Child<QCheckBox>(dialog, "subfolders")->isChecked();
        heading = Child<QLabel>(dialog, "heading")->text();
        okText = Child(dialog, "ok")->text();
        QCOMPARE(dialog->focusWidget(), Child<QLineEdit>(dialog, "named"));
        QTest::keyClicks(Child<QLineEdit>(dialog, "named"), "readme*");
        QTest::keyClicks(Child<QLineEdit>(dialog, "description"), "first");
        // The box starts checked, so one click clears it and includeSubfolders comes back false.
        Child(dialog, "subfolders")->click();
        Child(dialog, "ok")->click();
    });
    QVERIFY(RunFindFileDialog(nullptr, "Search /pub/ for files", values));
    QVERIFY(answer.Answered());
    QVERIFY(checkedAtFirst);
    QCOMPARE(heading, QStringLiteral("Search /pub/ for files"));
    QCOMPARE(okText, QStringLiteral("F&ind Now"));
    QCOMPARE(values.named, "readme*");
    QCOMPARE(values.description, "first");
    QVERIFY(!values.includeSubfolders);

    // Cancel leaves the values as they were.
    CModalAnswer<CFindFileDialog> cancel([](CFindFileDialog* dialog) {
        Child<QLineEdit>(dialog, "named")->setText("other");
        Child(dialog, "cancel")->click();
    });
    QVERIFY(!RunFindFileDialog(nullptr, "Search /pub/ for files", values));
    QVERIFY(cancel.Answered());
    QCOMPARE(values.named, "readme*");
}

void TestWorkerDialogs::findDialogTextLength_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("accepted");

    // 256 characters is the longest text accepted and 257 the shortest refused, so the rows sit on
    // both sides of the limit.
    QTest::newRow("named 256") << "named" << 256 << true;
    QTest::newRow("named 257") << "named" << 257 << false;
    QTest::newRow("description 257") << "description" << 257 << false;
}

void TestWorkerDialogs::findDialogTextLength() {
    QFETCH(QString, field);
    QFETCH(int, length);
    QFETCH(bool, accepted);

    CFindFileDialog dialog(nullptr, "Search / for files", {});
    // Shown without exec(), so the test keeps control and can look at the dialog after OK was
    // refused.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* edit = Child<QLineEdit>(&dialog, field);
    edit->setText(QString(length, QLatin1Char('x')));
    QString shown;
    // Ready before the click, because the message would otherwise hold up the test. In the
    // accepted row it goes unanswered.
    CModalAnswer<CMessageDialog> refusal([&shown](CMessageDialog* message) {
        shown = message->findChild<QLabel*>("message")->text();
        message->accept();
    });
    Child(&dialog, "ok")->click();

    QCOMPARE(refusal.Answered(), !accepted);
    // A dialog that was never closed also has the result Rejected; the visibility check below
    // tells that it is still open.
    QCOMPARE(dialog.result(), accepted ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QCOMPARE(dialog.isVisible(), !accepted);
    if (!accepted) {
        QCOMPARE(shown, QStringLiteral("Please enter no more than 256 characters."));
        QCOMPARE(dialog.focusWidget(), edit);
        QCOMPARE(edit->selectedText().size(), length); // ready to be typed over
    }
}

void TestWorkerDialogs::fileDialogFilters_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("filter");

    QTest::newRow("all files") << "All Files (*.*) ||"
                               << "All Files (*)";
    QTest::newRow("the string table's") << TableText(IDS_ALL_FILES_FILTER) << "All Files (*)";
    // The patterns after the bar replace those in the label's brackets: "*.txt;*.lst" becomes
    // "(*.txt *.lst)", and "*.*" becomes "*", which also matches names without a dot.
    QTest::newRow("two filters, several patterns")
        << "Text Files (*.txt)|*.txt;*.lst|All Files (*.*)|*.*||"
        << "Text Files (*.txt *.lst);;All Files (*)";
    QTest::newRow("blanks around patterns") << "Index| 00-index.txt ; *.idx |"
                                            << "Index (00-index.txt *.idx)";
    // Even no text at all gives a filter that lets every file through.
    QTest::newRow("empty") << ""
                           << "(*)";
}

void TestWorkerDialogs::fileDialogFilters() {
    QFETCH(QString, text);
    QFETCH(QString, filter);
    QCOMPARE(FileDialogFilterFrom(text), filter);
}

// For a look as a user has: the pictures go to the screenshots folder.
void TestWorkerDialogs::screenshots() {
    CTestWorker worker;
    worker.endless = true;
    worker.statusA = // a deep folder's path, as a search shows it
        "/pub/simtel/msdos/astronomy/" + std::string(60, 'x') + "/zodiac/";
    CWorkerDialog progress(nullptr, worker);
    worker.onStepA = [&progress](int n) {
        // By step 40 the status is on show. The grab waits for the event loop, and reject() then
        // ends a run that would not finish by itself.
        if (n == 40)
            QTimer::singleShot(0, &progress, [&progress] {
                progress.grab().save(SCREENSHOT_DIR "/worker_dialog.png");
                progress.reject();
            });
    };
    QCOMPARE(progress.exec(), int(QDialog::Rejected));

    CFindFileDialog find(nullptr, "Search /pub/simtel/msdos/ for files", {"*.zip", "", true});
    find.show();
    QVERIFY(QTest::qWaitForWindowExposed(&find));
    QVERIFY(find.grab().save(SCREENSHOT_DIR "/find_file_dialog.png"));
}

// Returns what qExec does, 0 when all tests passed. It makes no QApplication, so the caller must
// have one already.
int RunWorkerDialogsTests(int argc, char** argv) {
    TestWorkerDialogs test;
    return QTest::qExec(&test, argc, argv);
}

#include "worker_dialogs_test.moc"
