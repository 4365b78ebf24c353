/*
 * Each operation builds a QtKeychain job on the stack, turns off its insecure fallback, sets the
 * key, blocks in a nested event loop until the job finishes, and turns its error into an Outcome.
 * The service name given at construction is the only state. Events of the calling thread keep
 * being delivered during the wait, so other code can run before a call returns.
 */
#include "platform/qt/keychain_credential_store.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace {

ICredentialStore::Outcome OutcomeOf(const QKeychain::Job& job) {
    switch (job.error()) {
    case QKeychain::NoError:
        return {};
    case QKeychain::EntryNotFound:
        return {ICredentialStore::Status::NotFound, job.errorString().toStdString()};
    default:
        return {ICredentialStore::Status::Unavailable, job.errorString().toStdString()};
    }
}

// Starts the job and waits for it in a local loop; the keychain answers over D-Bus.
void RunToEnd(QKeychain::Job& job) {
    // The job lives on the caller's stack and its error and text are read after the loop, so it
    // must not delete itself on finishing.
    job.setAutoDelete(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
}

} // namespace

CKeychainCredentialStore::CKeychainCredentialStore(QString service)
    : m_service(std::move(service)) {}

ICredentialStore::Outcome CKeychainCredentialStore::Write(const std::string& key,
                                                          const std::string& secret) {
    QKeychain::WritePasswordJob job(m_service);
    job.setInsecureFallback(false);
    job.setKey(QString::fromStdString(key));
    job.setTextData(QString::fromStdString(secret));
    RunToEnd(job);
    return OutcomeOf(job);
}

ICredentialStore::Outcome CKeychainCredentialStore::Read(const std::string& key,
                                                         std::string& secret) {
    QKeychain::ReadPasswordJob job(m_service);
    job.setInsecureFallback(false);
    job.setKey(QString::fromStdString(key));
    RunToEnd(job);
    const Outcome outcome = OutcomeOf(job);
    // On failure `secret` keeps whatever the caller had in it.
    if (outcome.ok())
        secret = job.textData().toStdString();
    return outcome;
}

ICredentialStore::Outcome CKeychainCredentialStore::Remove(const std::string& key) {
    QKeychain::DeletePasswordJob job(m_service);
    job.setInsecureFallback(false);
    job.setKey(QString::fromStdString(key));
    RunToEnd(job);
    Outcome outcome = OutcomeOf(job);
    // Removing a key that is not there counts as success, since the entry is absent either way.
    if (outcome.status == Status::NotFound)
        return {};
    return outcome;
}
