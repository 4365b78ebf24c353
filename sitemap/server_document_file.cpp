/*
 * Runs the reading or writing of a server file for the document and turns the outcome into at most
 * one message on the host. The caller gets only a server or a bool, since the details of the
 * result end here. A file error makes the call fail, while a password the store could not handle
 * is only reported. Both directions choose their error text through the same function.
 */
#include "sitemap/server_document_file.h"

#include <algorithm>
#include <cctype>

#include "common/file_error.h"
#include "common/string_table.h"
#include "sitemap/message_host.h"

namespace {

// This form of std::equal also compares lengths, so "ftp" does not match "ftpuser". The casts are
// needed because std::tolower is undefined for negative char values.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

bool IsAnonymousLogin(const std::string& userName) {
    return EqualsNoCase(userName, LoadString(IDS_ANONYMOUS)) || EqualsNoCase(userName, "ftp");
}

unsigned ServerFileMessage(ServerFileResult::Error error, bool writing, int code) {
    switch (error) {
    case ServerFileResult::Error::None:
        return 0;
    case ServerFileResult::Error::InvalidFormat:
        return IDS_INVALID_FILE_FORMAT;
    case ServerFileResult::Error::OutOfMemory:
        return IDS_OUT_OF_MEMORY;
    // Both kinds leave the switch, and `writing`, not the enum value, then picks the text. `code`
    // matters only for a write.
    case ServerFileResult::Error::ReadFailed:
    case ServerFileResult::Error::WriteFailed:
        break;
    }
    return writing ? WriteErrorMessage(code, IDS_ERROR_WRITING_FILE) : IDS_ERROR_READING_FILE;
}

std::unique_ptr<CFTP_Server> LoadServerDocument(const std::string& path, ICredentialStore* store,
                                                IMessageHost& host) {
    ServerFileResult result;
    std::unique_ptr<CFTP_Server> server = ReadServerFile(path, store, result);
    if (!result.ok()) {
        host.ShowMessage(ServerFileMessage(result.error, false), MSG_OK | MSG_ICON_EXCLAMATION,
                         result.detail);
        return nullptr;
    }
    // An anonymous login needs no secret, so a store out of reach costs it nothing.
    if (result.password == ServerFileResult::Password::NotLoaded &&
        !IsAnonymousLogin(server->Settings().userName))
        host.ShowMessage(IDS_PASSWORD_NOT_LOADED, MSG_OK | MSG_ICON_EXCLAMATION, result.detail);
    return server;
}

bool SaveServerDocument(const CFTP_Server& server, const std::string& path, ICredentialStore* store,
                        IMessageHost& host) {
    const ServerFileResult result = WriteServerFile(server, path, store);
    if (!result.ok()) {
        host.ShowMessage(ServerFileMessage(result.error, true, result.code),
                         MSG_OK | MSG_ICON_EXCLAMATION, result.detail);
        return false;
    }
    // Looked at only after the file is written, so a failed write hides a password problem and the
    // user sees one message.
    if (result.password == ServerFileResult::Password::NotStored)
        host.ShowMessage(IDS_PASSWORD_NOT_STORED, MSG_OK | MSG_ICON_EXCLAMATION, result.detail);
    return true;
}
