// setup: installs Ostrello FTP from the distribution folder it lives in.

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <iostream>
#include <string>
#include <vector>

#include "common/string_table.h"
#include "platform/program_folder.h"
#include "platform/qt/qsettings_profile.h"
#include "setup/destination.h"
#include "setup/installer.h"
#include "setup/program_group.h"
#include "setup/window/program_icon.h"
#include "setup/window/setup_window.h"
#include "setup/window/unattended.h"

// Tries three ways in order: an unattended install, the usage text, then the wizard. The first two
// return before a QApplication exists, so they don't need a display. An unattended request wins
// over a help request when both are given.
int main(int argc, char** argv) {
    // The files are copied from the folder of this program, whatever the current directory.
    const std::string sourceFolder = ProgramFolder();
    // Copied before QApplication takes its own options out of argv.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (WantsUnattended(arguments)) {
        CQSettingsProfile profile; // navlo's own settings
        return RunUnattended(arguments, sourceFolder, ProgramsFolder(), profile);
    }
    if (WantsHelp(arguments)) {
        std::cout << LoadString(IDS_SETUP_USAGE) << '\n';
        return 0;
    }

    // Qt takes its own options (-platform, -display, ...) out of argv; the wizard uses no other.
    QApplication application(argc, argv);
    // QApplication has lowered argc by the options it took, so what remains was not understood:
    // "setup -platform offscreen x" leaves argc at 2 and reports only "x".
    if (argc > 1) {
        std::cerr << LoadString(IDS_SETUP_ARGUMENTS_IGNORED);
        for (int i = 1; i < argc; ++i)
            std::cerr << ' ' << argv[i];
        std::cerr << std::endl;
    }
    QApplication::setOrganizationName(QStringLiteral("Maravex"));
    QApplication::setApplicationName(QStringLiteral("Ostrello Ftp"));
    CQSettingsProfile profile;
    // Declared after application and profile, so it is destroyed before both; it holds a pointer
    // to the profile.
    CSetupWindow window({
        .sourceFolder = sourceFolder,
        .programsFolder = ProgramsFolder(),
        .destination = DefaultDestination(),
        .homeFolder = HomeFolder(),
        .iconPng = ProgramIconPng(),
        .profile = &profile,
        .showMessage = [](QWidget* parent,
                          const QString& text) { QMessageBox::information(parent, {}, text); },
        .chooseFolder =
            [](QWidget* parent, const QString& title, const QString& start) {
                return QFileDialog::getExistingDirectory(parent, title, start);
            },
    });
    // Stays 1 when the event loop ends without Finished, so a wizard closed early doesn't count as
    // an install.
    int status = 1;
    // The lambda writes to this function's locals by reference, which works because they outlive
    // the event loop that delivers the signal.
    QObject::connect(&window, &CSetupWindow::Finished, &application, [&](InstallResult result) {
        status = result == InstallResult::Completed ? 0 : 1;
        application.quit();
    });
    window.show();
    application.exec();
    return status;
}
