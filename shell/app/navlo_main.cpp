// navlo: the FTP browser.

#include <QApplication>

#include "shell/app/navlo_app.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Maravex"));
    QApplication::setApplicationName(QStringLiteral("Ostrello Ftp"));

    // The starter's command line, as the arguments after the program name.
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }
    CnavloApp app;
    if (!app.Start({commandLine, StartedHidden(), Unattended()}))
        return 1;
    application.exec();
    app.Finish();
    return app.ExitStatus();
}
