// solvane: Archie searches, whose files navlo fetches.

#include <QApplication>
#include <QDir>
#include <algorithm>

#include "archie/window/archie_search_dlg.h"
#include "catalogue/catalogue_location.h"
#include "common/settings.h"
#include "common/string_ids.h"
#include "platform/program_folder.h"
#include "platform/qt/keychain_credential_store.h"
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
    // The catalogue of every site map navlo saved, and the shared one when System Options
    // name one.
    std::vector<CArchieSearchDlg::Options::Catalogue> catalogues = {
        {IDS_CATALOGUE_LOCAL, [](std::string& error) {
             return OpenLocalCatalogue(error, CatalogueFileIn(OstrelloUserDataFolder()));
         }}};
    const std::string shared = SharedCatalogueConnection(CQSettingsProfile());
    if (!shared.empty())
        catalogues.push_back({IDS_CATALOGUE_SHARED, [shared](std::string& error) {
                                  CKeychainCredentialStore credentials;
                                  return OpenSharedCatalogue(shared, &credentials, error);
                              }});
    // The hosts file in the start-up directory, else where the installer put it.
    CArchieSearchDlg window({.hostsFolders = {QDir::currentPath().toStdString(), programFolder},
                             .navloPath = programFolder + "/navlo",
                             .showMessage = {},
                             .replyTimeoutSeconds = timeoutSeconds,
                             .catalogues = std::move(catalogues)});
    QObject::connect(&window, &CArchieSearchDlg::Finished, &application, &QApplication::quit);
    window.show();
    return application.exec();
}
