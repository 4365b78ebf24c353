#include "apps/navlo/navlo_app.h"

#include <QApplication>
#include <QProcess>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <unistd.h>

#include "apps/navlo/command_line.h"
#include "apps/navlo/headless_get.h"
#include "apps/navlo/program_icon_cache.h"
#include "common/settings.h"
#include "common/string_table.h"
#include "platform/desktop_registration.h"
#include "platform/program_folder.h"
#include "platform/qt/keychain_credential_store.h"
#include "platform/qt/qsettings_profile.h"
#include "shell/frame/main_frame.h"
#include "shell/panes/pane_pictures.h"

namespace {

bool EnvironmentFlag(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && std::string(value) == "1";
}

// The macro file: in the program's folder where it may be written, else in the per-user data
// folder (an installed program's folder is read-only).
std::string MacroFileLocation() {
    const std::string programFolder = ProgramFolder();
    if (!programFolder.empty() && ::access(programFolder.c_str(), W_OK) == 0)
        return MacroFilePath(programFolder);
    const std::string userFolder = OstrelloUserDataFolder();
    std::error_code ignored;
    std::filesystem::create_directories(userFolder, ignored);
    return MacroFilePath(userFolder);
}

// Lets the desktop know server files: their type, their icon and navlo as their program. The
// desktop's caches are rebuilt, in the background, only when something was written.
void RegisterWithDesktop() {
    const std::string dataFolder = UserDataFolder();
    const DesktopRegistrationResult result =
        RegisterServerFileType({dataFolder, ProgramPath(), CachedProgramIconPng()});
    if (!result.ok) {
        std::cerr << "navlo: server files not registered with the desktop: " << result.error
                  << std::endl;
        return;
    }
    if (result.mimeChanged)
        QProcess::startDetached(QStringLiteral("update-mime-database"),
                                {QString::fromStdString(dataFolder + "/mime")});
    if (result.applicationsChanged)
        QProcess::startDetached(QStringLiteral("update-desktop-database"),
                                {QString::fromStdString(dataFolder + "/applications")});
}

} // namespace

bool StartedHidden() {
    return EnvironmentFlag("OSTRELLO_START_HIDDEN");
}

bool Unattended() {
    return EnvironmentFlag("OSTRELLO_UNATTENDED");
}

bool NeedsNoWindow(const StartRequest& request) {
    return request.kind == StartRequest::Kind::Get && StartedHidden() && Unattended();
}

CnavloApp::CnavloApp() = default;

CnavloApp::~CnavloApp() = default;

bool CnavloApp::Start(const Options& options) {
    m_profile = std::make_unique<CQSettingsProfile>();
    m_credentials = std::make_unique<CKeychainCredentialStore>();
    const SettingsResult settings =
        LoadSettings(*m_profile, SettingsStore(options.headless),
                     SettingsFolders{OstrelloUserDataFolder(), UserDownloadFolder()});
    m_profile->Sync();
    if (!options.headless)
        QApplication::setWindowIcon(ProgramIcon());
    RegisterWithDesktop();

    m_macroFile = MacroFileLocation();
    const StartRequest& request = options.request;
    if (options.headless) {
        StartHeadless(request, settings);
        return true;
    }
    // The small transfer window is for one file: a macro run needs the whole window, which a
    // hidden start keeps minimised.
    const bool runRequest = request.kind == StartRequest::Kind::Run;
    m_frame = std::make_unique<CMainFrame>(CMainFrame::Options{
        .compactMode = options.startedHidden && !runRequest,
        .unattended = options.unattended,
        .profile = m_profile.get(),
        .credentials = m_credentials.get(),
        .macros = &m_macros,
        .macroFile = m_macroFile,
    });

    const MacroFileResult macros = m_macros.LoadMacros(m_macroFile, *m_frame);
    if (macros.error == MacroFileResult::Error::InvalidFormat) {
        // The file is kept aside: saving at the end would otherwise replace it with nothing.
        std::error_code ignored;
        std::filesystem::rename(m_macroFile, m_macroFile + ".bad", ignored);
    }

    if (options.startedHidden && runRequest)
        m_frame->showMinimized();
    else
        m_frame->show();
    // A credential store out of reach is told once, at start, to a user whose logins use the
    // password kept there.
    if (settings.password == SettingsResult::Password::NotLoaded && Settings().passwordType == 1)
        m_frame->ShowMessage(IDS_OTHER_PASSWORD_NOT_LOADED, MSG_OK | MSG_ICON_EXCLAMATION,
                             settings.detail);
    m_frame->StartComms();

    switch (request.kind) {
    case StartRequest::Kind::Get:
        m_getRequest = true;
        // Acted on as soon as the event loop runs: the window is up and the comms thread
        // started, so nothing is gained by waiting.
        QTimer::singleShot(0, m_frame.get(), [this, arguments = request.arguments] {
            if (!m_frame->Document().ProcessGetArguments(arguments))
                m_frame->close();
        });
        break;
    case StartRequest::Kind::Run:
        // Run once the window is up and the comms thread started. Unattended, the program
        // ends after the run, its exit status saying how the run went.
        m_runRequest = true;
        QTimer::singleShot(0, m_frame.get(), [this, name = request.rest, options] {
            m_runOutcome = m_frame->RunNamedMacro(name);
            if (options.unattended)
                m_frame->close();
        });
        break;
    case StartRequest::Kind::OpenServerFile:
        if (request.rest.size() > 6 &&
            (request.rest.rfind("ftp://", 0) == 0 || request.rest.rfind("FTP://", 0) == 0))
            m_frame->Document().ConnectToUrl(request.rest);
        else
            m_frame->OpenDocument(request.rest);
        break;
    case StartRequest::Kind::None:
    case StartRequest::Kind::Usage: // told and ended before the program came up
        break;
    }
    return true;
}

ICredentialStore* CnavloApp::SettingsStore(bool headless) const {
    // The settings keep one password in the store, "Other Password", used only by logins whose
    // password type names it. A run without a window never saves the settings, so when the type
    // is another and no password waits in the profile to move to the store, the store's session
    // (the dearest part of a script's start after loading the program) is not opened for it.
    if (headless && m_profile->GetInt("Connection", "Password Type", 0) != 1 &&
        m_profile->GetString("Connection", "Other Password").empty())
        return nullptr;
    return m_credentials.get();
}

void CnavloApp::StartHeadless(const StartRequest& request, const SettingsResult& settings) {
    m_headless = std::make_unique<CHeadlessGet>(m_profile.get(), m_credentials.get());
    const MacroFileResult macros = m_macros.LoadMacros(m_macroFile, *m_headless);
    if (macros.error == MacroFileResult::Error::InvalidFormat) {
        std::error_code ignored;
        std::filesystem::rename(m_macroFile, m_macroFile + ".bad", ignored);
    }
    if (settings.password == SettingsResult::Password::NotLoaded && Settings().passwordType == 1)
        m_headless->ShowMessage(IDS_OTHER_PASSWORD_NOT_LOADED, MSG_OK | MSG_ICON_EXCLAMATION,
                                settings.detail);
    m_headless->StartComms();
    m_getRequest = true;
    QTimer::singleShot(0, m_headless.get(), [this, arguments = request.arguments] {
        if (!m_headless->Document().ProcessGetArguments(arguments))
            m_headless->Close();
    });
}

int CnavloApp::ExitStatus() const {
    if (m_runRequest)
        switch (m_runOutcome) {
        case MacroRunOutcome::AllSucceeded:
            return 0;
        case MacroRunOutcome::SomeFailed:
        case MacroRunOutcome::SiteMapNotSaved:
            return 1;
        case MacroRunOutcome::NotRun:
            return 2;
        }
    if (m_getRequest && m_headless)
        return m_headless->Document().GetExitStatus();
    if (!m_getRequest || !m_frame)
        return 0;
    return m_frame->Document().GetExitStatus();
}

void CnavloApp::Finish() {
    // Written only when this run changed a macro; a failed save is told (on standard error
    // when unattended), as every save of the macros is.
    if (!m_macroFile.empty()) {
        if (m_headless)
            m_macros.SaveMacros(m_macroFile, *m_headless);
        else
            m_macros.SaveMacros(m_macroFile, *m_frame);
    }
    m_macros.Clear();
}
