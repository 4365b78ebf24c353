#include "shell/shared/fetch_folder.h"

#include <QDir>
#include <QTemporaryDir>

#include "common/local_names.h"

namespace {

// One per run; its destructor at exit takes the fetched copies with it.
QTemporaryDir& RunFolder() {
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/ostrello-drag-XXXXXX"));
    return folder;
}

} // namespace

std::string NewFetchPath(const std::string& name) {
    QTemporaryDir& run = RunFolder();
    if (!run.isValid())
        return {};
    // A folder per copy: two files of one name from two folders do not meet.
    static unsigned counter = 0;
    const QString sub = QString::number(++counter);
    QDir dir(run.path());
    if (!dir.mkdir(sub) || !dir.cd(sub))
        return {};
    return dir.filePath(QString::fromStdString(SafeLocalFileName(name))).toStdString();
}
