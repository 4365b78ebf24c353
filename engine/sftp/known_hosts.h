#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What the known-hosts files say of a server's host key.
enum class HostKeyStatus {
    Known,   // a line for this host holds exactly this key
    Unknown, // no line for this host holds a key of this type
    Changed, // a line for this host holds another key of this type
    Revoked, // an "@revoked" line holds this key: never to be accepted
};

struct HostKeyCheck {
    HostKeyStatus status = HostKeyStatus::Unknown;
    // With Changed: the fingerprint of the key on record, and where it stands.
    std::string oldFingerprint;
    std::string file;
    int line = 0;
};

// The name a host's keys are filed under: "host" for port 22, "[host]:port" otherwise; lower
// case, as OpenSSH looks them up.
std::string KnownHostName(std::string_view host, std::uint16_t port);

// Looks `keyBlob` (the key as the server sent it) up for host and port in OpenSSH known_hosts
// files, in order; a file that does not exist counts as empty. Plain and hashed ("|1|salt|hash")
// host fields are understood, with OpenSSH's patterns ("*", "?", "!negated", comma lists);
// "@cert-authority" lines are not host keys and are passed over, lines that cannot be read are
// skipped. An exact match anywhere wins over a changed key elsewhere; a revoked key wins over
// everything.
HostKeyCheck CheckHostKey(const std::vector<std::string>& files, std::string_view host,
                          std::uint16_t port, std::string_view keyBlob);

// The key types ("ssh-ed25519", "ssh-rsa", ...) the files hold for host and port, in the order
// first seen, so that the handshake can ask the server for a key that is on record.
std::vector<std::string> KnownHostKeyTypes(const std::vector<std::string>& files,
                                           std::string_view host, std::uint16_t port);

// Adds a line for host and port with `keyBlob` to the known-hosts file `file` (created with its
// folder when missing). The file is written whole beside itself and renamed over, so it is never
// left half written. Returns false with the reason in `why`.
bool AddKnownHost(const std::string& file, std::string_view host, std::uint16_t port,
                  std::string_view keyBlob, std::string& why);
