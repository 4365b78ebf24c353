// solvane: Archie searches, whose files navlo fetches.

#include <QApplication>
#include <QDir>
#include <algorithm>

#include "archie/window/archie_search_dlg.h"
#include "common/settings.h"
#include "platform/program_folder.h"
#include "platform/qt/qsettings_profile.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Maravex"));
    QApplication::setApplicationName(QStringLiteral("Ostrello Ftp"));
    // The window ends the program when it is closed for good; a window hidden while a drag
    // runs must not.
    QApplication::setQuitOnLastWindowClosed(false);

    const std::string programFolder = ProgramFolder();
    // A search waits for its reply as long as navlo waits for a server.
    const int timeoutSeconds = std::clamp(CQSettingsProfile().GetInt("Connection", "Timeout", 60),
                                          kMinTimeoutSeconds, kMaxTimeoutSeconds);
    // The hosts file in the start-up directory, else where the installer put it.
    CArchieSearchDlg window({.hostsFolders = {QDir::currentPath().toStdString(), programFolder},
                             .navloPath = programFolder + "/navlo",
                             .showMessage = {},
                             .replyTimeoutSeconds = timeoutSeconds});
    QObject::connect(&window, &CArchieSearchDlg::Finished, &application, &QApplication::quit);
    window.show();
    return application.exec();
}
