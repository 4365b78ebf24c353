#pragma once

#include <filesystem>
#include <string>

#include "common/settings.h"
#include "tests/support/temp_dir.h"

// The settings a new user of the tests has: server files and downloads in folders of the test's
// own (made here), anonymous logins with a known e-mail address, port 21, passive mode, refresh
// after 30 days, the transfer type by extension with a short list of text types, two transfers
// at once with two retries.
inline NavloSettings TestSettings(const CTempDir& dir) {
    NavloSettings settings;
    settings.serverDirectory = dir.File("Servers");
    settings.downloadDirectory = dir.File("Downloads");
    std::filesystem::create_directories(settings.serverDirectory);
    std::filesystem::create_directories(settings.downloadDirectory);
    settings.emailAddress = "tester@example.org";
    settings.useDefaultPort = true;
    settings.usePort = 21;
    settings.passiveMode = true;
    settings.refreshDays = 30;
    settings.transferType = 2;
    settings.asciiTypes = ".txt.htm.html";
    settings.noExtensionAsAscii = true;
    settings.simultaneousTransfers = 2;
    settings.transferRetries = 2;
    return settings;
}
