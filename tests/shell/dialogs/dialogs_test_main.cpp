/*
 * Runs the test classes one after another under a single QApplication and turns the sum of their
 * failures into the exit code.
 */
#include <QApplication>
#include <QStandardPaths>

#include "tests/shell/dialogs/dialog_tests.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Set before the first class runs, so that standard paths lead to Qt's test folders.
    QStandardPaths::setTestModeEnabled(true);
    int failures = 0;
    failures += RunMessageDialogTests(argc, argv);
    failures += RunSheetSystemTests(argc, argv);
    failures += RunSheetFileTests(argc, argv);
    failures += RunDocumentDialogsTests(argc, argv);
    failures += RunWorkerDialogsTests(argc, argv);
    failures += RunMacroDialogsTests(argc, argv);
    failures += RunFindAllServersDialogTests(argc, argv);
    return failures == 0 ? 0 : 1;
}
