#pragma once

#include <memory>
#include <string>

#include "catalogue/catalogue.h"

class ICredentialStore;
class IProfile;

// Where the user's catalogue lives. The embedded one is "catalogue.sqlite" in the programs'
// data folder; a shared one is chosen by a PostgreSQL connection string in the profile
// (Catalogue/Shared), its password, if any, in the credential store.

inline constexpr const char* kCatalogueSection = "Catalogue";
inline constexpr const char* kCatalogueSharedKey = "Shared";
// The credential store's key of the shared catalogue's password.
inline constexpr const char* kCatalogueCredentialKey = "Ostrello FTP catalogue";

// "$XDG_DATA_HOME/Ostrello FTP/catalogue.sqlite" (default ~/.local/share/...); empty when
// there is no home folder.
std::string DefaultCatalogueFile();
// "catalogue.sqlite" in `dataFolder` (the programs' data folder as the caller knows it); empty
// when the folder is.
std::string CatalogueFileIn(const std::string& dataFolder);
// The shared catalogue's connection string, empty when none is chosen.
std::string SharedCatalogueConnection(const IProfile& profile);

// Opens the embedded catalogue at `path` (default: DefaultCatalogueFile()), making its folder
// when it is missing.
std::unique_ptr<CCatalogue> OpenLocalCatalogue(std::string& error, std::string path = {});
// Connects to the shared catalogue, with the stored password when there is one.
std::unique_ptr<CCatalogue> OpenSharedCatalogue(const std::string& connection,
                                                ICredentialStore* credentials, std::string& error);
// The shared catalogue when one is chosen, else the embedded one at `localPath` (default:
// DefaultCatalogueFile()).
std::unique_ptr<CCatalogue> OpenConfiguredCatalogue(const IProfile& profile,
                                                    ICredentialStore* credentials,
                                                    std::string& error,
                                                    const std::string& localPath = {});
