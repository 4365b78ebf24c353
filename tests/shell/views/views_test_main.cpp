// The folder tree and file list tests: Qt Test classes run one after the other in one
// application.

#include <QApplication>
#include <QStandardPaths>

#include "tests/shell/views/views_tests.h"

int main(int argc, char** argv) {
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    int failed = 0;
    for (auto run : {RunTreeControlTests, RunFileListModelTests, RunFolderTreeViewTests,
                     RunFileListViewTests, RunViewsSessionTests, RunViewDropTests})
        failed += run(argc, argv) != 0;
    return failed;
}
