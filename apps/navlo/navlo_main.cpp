// navlo: the FTP browser.

#include <QApplication>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "apps/navlo/command_line.h"
#include "apps/navlo/navlo_app.h"
#include "common/string_table.h"

namespace {

// A script's run on a machine without a display (cron, ssh) needs no window system: the
// offscreen platform is picked unless the user chose one.
void ChooseHeadlessPlatform(const StartRequest& request) {
    const bool scripted =
        request.kind == StartRequest::Kind::Get || request.kind == StartRequest::Kind::Run;
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    if (scripted && Unattended() && !set("QT_QPA_PLATFORM") && !set("DISPLAY") &&
        !set("WAYLAND_DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

QtMessageHandler g_qtHandler = nullptr;

// Unattended, standard error is the script's log: the window system's own remarks (the
// offscreen platform's "does not support" notes among them) say nothing about the run.
void QuietPlatformMessages(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
    const bool platform =
        (context.category && QLatin1String(context.category).startsWith(QLatin1String("qt.qpa"))) ||
        message.startsWith(QLatin1String("This plugin does not support"));
    if (platform && type != QtFatalMsg && type != QtCriticalMsg)
        return;
    if (g_qtHandler)
        g_qtHandler(type, context, message);
}

} // namespace

int main(int argc, char** argv) {
    // The starter's arguments after the program name, each one field as given.
    const StartRequest request =
        ParseStartArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (request.kind == StartRequest::Kind::Usage) {
        std::cout << LoadString(IDS_GET_USAGE) << std::endl;
        return 2;
    }
    ChooseHeadlessPlatform(request);
    if (Unattended())
        g_qtHandler = qInstallMessageHandler(QuietPlatformMessages);
    // A run without a window needs no window system: no platform, fonts or styles are loaded.
    const bool headless = NeedsNoWindow(request);
    std::unique_ptr<QCoreApplication> application;
    if (headless)
        application = std::make_unique<QCoreApplication>(argc, argv);
    else
        application = std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Maravex"));
    QCoreApplication::setApplicationName(QStringLiteral("Ostrello Ftp"));

    CnavloApp app;
    if (!app.Start({request, StartedHidden(), Unattended(), headless}))
        return 1;
    QCoreApplication::exec();
    app.Finish();
    return app.ExitStatus();
}
