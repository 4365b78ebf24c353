// setup: installs Ostrello FTP from the distribution folder it lives in.

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <string>
#include <vector>

#include "platform/program_folder.h"
#include "platform/qt/qsettings_profile.h"
#include "setup/destination.h"
#include "setup/installer.h"
#include "setup/program_group.h"
#include "setup/window/setup_window.h"
#include "setup/window/unattended.h"

// Any argument at all takes the run without a window, whose return value becomes the exit status;
// an empty command line shows the wizard. The branch comes before QApplication is constructed,
// because that constructor needs a display.
int main(int argc, char** argv) {
    // The files are copied from the folder of this program, whatever the current directory.
    const std::string sourceFolder = ProgramFolder();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (!arguments.empty()) {
        CQSettingsProfile profile; // navlo's own settings
        return RunUnattended(arguments, sourceFolder, ProgramsFolder(), profile);
    }

    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Maravex"));
    QApplication::setApplicationName(QStringLiteral("Ostrello Ftp"));
    CQSettingsProfile profile;
    // The window keeps a bare pointer to the profile, so the profile is declared first and
    // destroyed after it.
    CSetupWindow window({
        .sourceFolder = sourceFolder,
        .programsFolder = ProgramsFolder(),
        .destination = DefaultDestination(),
        .homeFolder = HomeFolder(),
        .profile = &profile,
        .showMessage = [](QWidget* parent,
                          const QString& text) { QMessageBox::information(parent, {}, text); },
        .chooseFolder =
            [](QWidget* parent, const QString& title, const QString& start) {
                return QFileDialog::getExistingDirectory(parent, title, start);
            },
    });
    // Starts as failure, so that leaving the event loop without a Finished signal still reports 1.
    int status = 1;
    // The lambda refers to status and application, which both outlive the window that emits the
    // signal.
    QObject::connect(&window, &CSetupWindow::Finished, &application, [&](InstallResult result) {
        status = result == InstallResult::Completed ? 0 : 1;
        application.quit();
    });
    window.show();
    application.exec();
    return status;
}
