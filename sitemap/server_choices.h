#pragma once

#include <cstdint>
#include <string>

#include "common/data_mode.h"
#include "common/server_protocol.h"
#include "common/tls_mode.h"

class IProfile;

// A server's connection choices that the server file has no room for: they live in the user's
// profile, keyed by ServerChoicesKey, so that the file's layout stays as older readers know it.
// A server with nothing stored takes the defaults (a server file opened on another machine).
struct ServerChoices {
    DataMode dataMode = DataMode::Passive;
    TlsMode tls = TlsMode::IfOffered;
    // SHA-256 fingerprint of the certificate the user accepted ("AB:CD:..."); empty for none.
    std::string acceptedCertificate;
    // Which protocol the server speaks.
    ServerProtocol protocol = ServerProtocol::Ftp;

    bool operator==(const ServerChoices&) const = default;
};

// "user@host:port", the key of one server's choices.
std::string ServerChoicesKey(const std::string& user, const std::string& host, std::uint32_t port);

// Whether anything is stored under `key`.
bool HasServerChoices(const IProfile& profile, const std::string& key);
// The stored choices under `key`; a value not stored (or out of range) is taken from `defaults`.
ServerChoices LoadServerChoices(const IProfile& profile, const std::string& key,
                                const ServerChoices& defaults);
// Stores every choice under `key`.
void SaveServerChoices(IProfile& profile, const std::string& key, const ServerChoices& choices);
// Drops whatever is stored under `key`.
void RemoveServerChoices(IProfile& profile, const std::string& key);

// Texts for listings: "passive"/"active", "if offered"/"require"/"plain".
const char* DataModeName(DataMode mode);
const char* TlsModeName(TlsMode mode);
// "ftp" or "sftp".
const char* ProtocolName(ServerProtocol protocol);
