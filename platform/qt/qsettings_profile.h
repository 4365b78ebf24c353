#pragma once

#include <QSettings>
#include <QString>
#include <string>

#include "platform/profile.h"

// The profile over QSettings: an INI file on Linux, with each value under "Section/Key".
class CQSettingsProfile : public IProfile {
public:
    // The user's own profile, QSettings("Maravex", "Ostrello Ftp").
    CQSettingsProfile();
    // The INI file at `iniPath`, for tests and tools that must not touch the user's profile.
    explicit CQSettingsProfile(const QString& iniPath);

    std::string GetString(const std::string& section, const std::string& key) const override;
    void WriteString(const std::string& section, const std::string& key,
                     const std::string& value) override;
    int GetInt(const std::string& section, const std::string& key, int defaultValue) const override;
    void WriteInt(const std::string& section, const std::string& key, int value) override;
    void Remove(const std::string& section, const std::string& key) override;
    void RemoveSection(const std::string& section) override;

    // Writes pending changes to disk now; otherwise that happens later or on destruction.
    void Sync();

private:
    QSettings m_settings;
};

// The per-user data folder of the programs: "Ostrello FTP" in the generic data location
// ($XDG_DATA_HOME, by default ~/.local/share). It may not exist yet.
std::string OstrelloUserDataFolder();

// The user's download folder (the desktop's "Downloads", by default ~/Downloads); empty when
// there is none. It may not exist yet.
std::string UserDownloadFolder();
