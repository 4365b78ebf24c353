#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "sitemap/ftp_server.h"

class ICredentialStore;

// What became of a server-file read or write.
struct ServerFileResult {
    enum class Error {
        None,
        InvalidFormat, // the stream ended early or was malformed
        ReadFailed,    // the file could not be opened or read
        WriteFailed,   // the file could not be written
        OutOfMemory,
    };
    enum class Password {
        Ok,
        NotStored, // the credential store could not be reached: the password is nowhere on disk
        NotLoaded, // the credential store could not be reached: the password stays empty
    };

    Error error = Error::None;
    Password password = Password::Ok;
    std::string detail; // the system's or the store's explanation, for the message's details
    int code = 0;       // WriteFailed: the system's error number, when it gave one

    bool ok() const { return error == Error::None; }
};

// The key under which a server's password is filed in the credential store.
std::string ServerCredentialKey(const std::string& address, const std::string& userName);
// The credential store's key of an SSH key file's passphrase.
std::string KeyPassphraseCredentialKey(const std::string& keyFile);

// Reads a server object from the bytes of a server file. On failure returns null and says why
// in `result`. A password field left empty by the writer stays empty here.
std::unique_ptr<CFTP_Server> ParseServerFile(std::span<const std::uint8_t> bytes,
                                             ServerFileResult& result);

// Reads the server file at `path`. An empty password field is filled from `store` when one is
// given (null: no look-up, as when only the map is wanted).
std::unique_ptr<CFTP_Server> ReadServerFile(const std::string& path, ICredentialStore* store,
                                            ServerFileResult& result);

// Writes the server file at `path`, replacing it only once the new file is complete. The
// password goes to `store` (if any), never into the file.
ServerFileResult WriteServerFile(const CFTP_Server& server, const std::string& path,
                                 ICredentialStore* store);
