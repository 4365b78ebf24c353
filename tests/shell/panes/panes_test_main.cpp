/*
 * Runs the pane test suites one after another under a single QApplication, which widgets need
 * before they are created.
 */
#include <QApplication>
#include <QStandardPaths>

int RunLogBarTests(int argc, char** argv);
int RunCommsStatusWndTests(int argc, char** argv);
int RunColumnHeaderTests(int argc, char** argv);
int RunPanesScreenshotTests(int argc, char** argv);
int RunQueuePaneTests(int argc, char** argv);

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Set before the suites run, so standard paths lead to test folders, not the user's own.
    QStandardPaths::setTestModeEnabled(true);
    int failed = 0;
    failed += RunLogBarTests(argc, argv);
    failed += RunCommsStatusWndTests(argc, argv);
    failed += RunColumnHeaderTests(argc, argv);
    failed += RunPanesScreenshotTests(argc, argv);
    failed += RunQueuePaneTests(argc, argv);
    return failed == 0 ? 0 : 1;
}
