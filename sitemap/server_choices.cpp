/*
 * Keeps each server's connection choices in a profile section of its own, whose name SectionOf
 * derives from the server's key. Loading lays the stored values over the caller's defaults, and
 * saving expresses some choices by removing their entry. The test, load, save and remove functions
 * all go through the same four entries, so a new choice has to be added to each of them.
 */
#include "sitemap/server_choices.h"

#include <cstdio>

#include "platform/profile.h"

namespace {

constexpr const char* kSectionPrefix = "Server Choices/";
constexpr const char* kDataModeKey = "Data Mode";
constexpr const char* kTlsKey = "TLS";
constexpr const char* kCertificateKey = "Certificate";
constexpr const char* kProtocolKey = "Protocol";

// The profile nests sections at '/' (and QSettings at '\\' too): a user name or host holding
// either must not open a group of its own, so they are escaped, with '%' itself.
std::string SectionOf(const std::string& key) {
    // "joe/x@host:21" becomes "Server Choices/joe%2Fx@host:21". Escaping "%" as well keeps keys
    // apart: a user name that really contains "%2F" is stored with "%252F".
    std::string section = kSectionPrefix;
    for (const char c : key) {
        if (c == '/' || c == '\\' || c == '%') {
            // Room for "%", two hex digits and the terminating NUL.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            section += escaped;
        } else {
            section += c;
        }
    }
    return section;
}

// Passed to GetInt as the fallback, so a number that is not stored can be told from one that is.
constexpr int kAbsent = -1;

} // namespace

// User "joe", host "::1" and port 21 give "joe@[::1]:21". A host that already starts with a
// bracket is left alone, so both spellings reach the same section. front() is only read once a
// colon was found, hence never on an empty host.
std::string ServerChoicesKey(const std::string& user, const std::string& host, std::uint32_t port) {
    // An IPv6 address keeps its brackets, as in a URL, so the port stays unambiguous.
    const bool bracket = host.find(':') != std::string::npos && host.front() != '[';
    return user + "@" + (bracket ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

// One stored entry is enough. The certificate counts only when it is not empty, matching the save,
// which removes the entry instead of writing an empty text.
bool HasServerChoices(const IProfile& profile, const std::string& key) {
    const std::string section = SectionOf(key);
    return profile.GetInt(section, kDataModeKey, kAbsent) != kAbsent ||
           profile.GetInt(section, kTlsKey, kAbsent) != kAbsent ||
           profile.GetInt(section, kProtocolKey, kAbsent) != kAbsent ||
           !profile.GetString(section, kCertificateKey).empty();
}

ServerChoices LoadServerChoices(const IProfile& profile, const std::string& key,
                                const ServerChoices& defaults) {
    const std::string section = SectionOf(key);
    // Every value is checked on its own, so one bad entry falls back to its default without
    // discarding the others.
    ServerChoices choices = defaults;
    const int mode = profile.GetInt(section, kDataModeKey, kAbsent);
    if (mode == static_cast<int>(DataMode::Passive) || mode == static_cast<int>(DataMode::Active))
        choices.dataMode = static_cast<DataMode>(mode);
    const int tls = profile.GetInt(section, kTlsKey, kAbsent);
    // The range test relies on IfOffered being the lowest mode and Plain the highest; a mode
    // numbered above Plain would be ignored here until the bound is moved.
    if (tls >= static_cast<int>(TlsMode::IfOffered) && tls <= static_cast<int>(TlsMode::Plain))
        choices.tls = static_cast<TlsMode>(tls);
    const std::string certificate = profile.GetString(section, kCertificateKey);
    if (!certificate.empty())
        choices.acceptedCertificate = certificate;
    const int protocol = profile.GetInt(section, kProtocolKey, kAbsent);
    if (protocol == static_cast<int>(ServerProtocol::Ftp) ||
        protocol == static_cast<int>(ServerProtocol::Sftp))
        choices.protocol = static_cast<ServerProtocol>(protocol);
    return choices;
}

void SaveServerChoices(IProfile& profile, const std::string& key, const ServerChoices& choices) {
    const std::string section = SectionOf(key);
    profile.WriteInt(section, kDataModeKey, static_cast<int>(choices.dataMode));
    profile.WriteInt(section, kTlsKey, static_cast<int>(choices.tls));
    // FTP, the default, is not written: profiles from before stay as they were.
    if (choices.protocol == ServerProtocol::Ftp)
        profile.Remove(section, kProtocolKey);
    else
        profile.WriteInt(section, kProtocolKey, static_cast<int>(choices.protocol));
    // An earlier fingerprint has to be removed explicitly, or the next load would bring back a
    // certificate that these choices no longer accept.
    if (choices.acceptedCertificate.empty())
        profile.Remove(section, kCertificateKey);
    else
        profile.WriteString(section, kCertificateKey, choices.acceptedCertificate);
}

// All four entries must go, since any one left behind would make HasServerChoices answer true.
void RemoveServerChoices(IProfile& profile, const std::string& key) {
    const std::string section = SectionOf(key);
    profile.Remove(section, kDataModeKey);
    profile.Remove(section, kTlsKey);
    profile.Remove(section, kCertificateKey);
    profile.Remove(section, kProtocolKey);
}

const char* DataModeName(DataMode mode) {
    return mode == DataMode::Active ? "active" : "passive";
}

const char* TlsModeName(TlsMode mode) {
    switch (mode) {
    case TlsMode::Require:
        return "require";
    case TlsMode::Plain:
        return "plain";
    case TlsMode::IfOffered:
        break;
    }
    // Reached by IfOffered and by any value outside the named modes, so the caller gets a text in
    // every case.
    return "if offered";
}

const char* ProtocolName(ServerProtocol protocol) {
    return protocol == ServerProtocol::Sftp ? "sftp" : "ftp";
}
