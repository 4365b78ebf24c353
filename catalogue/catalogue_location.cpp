/*
 * Decides where the catalogue lives and opens it. A shared connection string in the profile
 * selects PostgreSQL; without one, a local SQLite file is used, at a given path or in the user's
 * data folder. The openers return the catalogue as an owning pointer and pass error on for the
 * store to fill.
 */
#include "catalogue/catalogue_location.h"

#include <filesystem>
#include <system_error>

#include "catalogue/postgres_catalogue.h"
#include "catalogue/sqlite_catalogue.h"
#include "platform/credential_store.h"
#include "platform/desktop_registration.h"
#include "platform/profile.h"

std::string DefaultCatalogueFile() {
    const std::string data = UserDataFolder();
    return data.empty() ? std::string() : data + "/Ostrello FTP/catalogue.sqlite";
}

// Unlike the default location, this adds no application subfolder: "/data" gives
// "/data/catalogue.sqlite". An empty folder gives an empty path, which OpenLocalCatalogue takes as
// a request for the default.
std::string CatalogueFileIn(const std::string& dataFolder) {
    return dataFolder.empty() ? std::string() : dataFolder + "/catalogue.sqlite";
}

std::string SharedCatalogueConnection(const IProfile& profile) {
    return profile.GetString(kCatalogueSection, kCatalogueSharedKey);
}

std::unique_ptr<CCatalogue> OpenLocalCatalogue(std::string& error, std::string path) {
    if (path.empty())
        path = DefaultCatalogueFile();
    if (path.empty()) {
        error = "no data folder: neither XDG_DATA_HOME nor HOME is set";
        return nullptr;
    }
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // The error code keeps create_directories from throwing. Its value is not looked at, since
    // Open is tried either way and reports through error.
    std::error_code ec;
    if (!folder.empty())
        std::filesystem::create_directories(folder, ec);
    return CSqliteCatalogue::Open(path, error);
}

std::unique_ptr<CCatalogue> OpenSharedCatalogue(const std::string& connection,
                                                ICredentialStore* credentials, std::string& error) {
    std::string password;
    // A failed read is not an error here: the connection is tried with an empty password.
    if (credentials && !credentials->Read(kCatalogueCredentialKey, password).ok())
        password.clear();
    return CPostgresCatalogue::Open(connection, password, error);
}

std::unique_ptr<CCatalogue> OpenConfiguredCatalogue(const IProfile& profile,
                                                    ICredentialStore* credentials,
                                                    std::string& error,
                                                    const std::string& localPath) {
    const std::string shared = SharedCatalogueConnection(profile);
    // A shared catalogue that fails to open is returned as such, with no fallback to the local
    // file.
    if (!shared.empty())
        return OpenSharedCatalogue(shared, credentials, error);
    return OpenLocalCatalogue(error, localPath);
}
