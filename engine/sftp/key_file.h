#pragma once

#include <string>

// Whether the private key file at `path` is protected by a passphrase: an OpenSSH-format key
// whose cipher is not "none", or a PEM key marked encrypted. A file that cannot be read or
// understood counts as not protected, so the library's own attempt reports it.
bool IsKeyFileProtected(const std::string& path);

// The OpenSSH private key files a login tries, in OpenSSH's order, in the folder `sshFolder`.
const char* const* DefaultKeyFileNames();
