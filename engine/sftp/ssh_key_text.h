#pragma once

#include <optional>
#include <string>
#include <string_view>

// Base64 as OpenSSH writes keys and hashed host names (RFC 4648, with padding).
std::string Base64Encode(std::string_view bytes);
// Nothing when `text` is not base64; padding is optional, blanks are not allowed.
std::optional<std::string> Base64Decode(std::string_view text);

// A key's SHA256 fingerprint in OpenSSH's form: "SHA256:" and the digest of the key blob in
// base64 without padding, as `ssh-keygen -l -E sha256` prints it.
std::string Sha256Fingerprint(std::string_view keyBlob);

// The key type a key blob names in its first field ("ssh-ed25519", "ecdsa-sha2-nistp256"),
// or an empty text when the blob is malformed.
std::string KeyBlobType(std::string_view keyBlob);
