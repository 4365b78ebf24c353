#pragma once

#include <QString>

#include "platform/credential_store.h"

// The desktop's secret service, through QtKeychain. Each call runs the keychain job to its end
// in a local event loop, so a QCoreApplication must exist on the calling thread.
class CKeychainCredentialStore : public ICredentialStore {
public:
    // `service` groups our entries in the store.
    explicit CKeychainCredentialStore(QString service = QStringLiteral("Ostrello FTP"));

    Outcome Write(const std::string& key, const std::string& secret) override;
    Outcome Read(const std::string& key, std::string& secret) override;
    Outcome Remove(const std::string& key) override;

private:
    QString m_service;
};
