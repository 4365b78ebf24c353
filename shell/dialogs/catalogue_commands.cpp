/*
 * Connects the site map catalogue to two uses: a listener that stores each saved map, and a search
 * dialog whose chosen hit is opened in the document. Both open the catalogue through the same
 * helper, when it is needed, so neither keeps one open between uses.
 */
#include "shell/dialogs/catalogue_commands.h"

#include <memory>
#include <optional>

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_location.h"
#include "document/navlo_doc.h"
#include "platform/qt/qsettings_profile.h"
#include "shell/dialogs/find_all_servers_dialog.h"

namespace {

// The embedded catalogue lies in the data folder the programs use (Qt's, which tests move).
std::unique_ptr<CCatalogue> OpenUsersCatalogue(const IProfile* profile, ICredentialStore* store,
                                               std::string& error) {
    const std::string local = CatalogueFileIn(OstrelloUserDataFolder());
    // Without a profile there is no configuration to consult, so the local catalogue is opened
    // directly.
    return profile ? OpenConfiguredCatalogue(*profile, store, error, local)
                   : OpenLocalCatalogue(error, local);
}

} // namespace

std::function<void(const CFTP_Server&, const std::string&)>
CatalogueSaveListener(const IProfile* profile, ICredentialStore* store) {
    // The lambda copies the two pointers, not what they point to, so profile and store must
    // outlive the listener.
    return [profile, store](const CFTP_Server& server, const std::string& path) {
        std::string error;
        if (const std::unique_ptr<CCatalogue> catalogue = OpenUsersCatalogue(profile, store, error))
            catalogue->SaveSiteMap(server, path);
    };
}

void RunFindInAllServers(QWidget* parent, CnavloDoc& doc, const IProfile* profile,
                         ICredentialStore* store,
                         const std::function<bool(const std::string& path)>& openDocument) {
    // Filled by the dialog's callback during exec(). It stays empty when no hit was picked, and
    // then nothing is opened.
    std::optional<CatalogueHit> chosen;
    CFindAllServersDialog dialog(parent, {[profile, store](std::string& error) {
                                              return OpenUsersCatalogue(profile, store, error);
                                          },
                                          [&chosen](const CatalogueHit& hit) { chosen = hit; },
                                          {}});
    dialog.exec();
    // Opened once the dialog is gone, so that the views show the new site map first.
    if (chosen && openDocument(chosen->serverFile))
        doc.ShowFileAt(chosen->path + chosen->row.name);
}
