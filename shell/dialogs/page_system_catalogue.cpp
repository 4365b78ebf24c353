#include "shell/dialogs/page_system_catalogue.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "catalogue/catalogue_location.h"
#include "platform/credential_store.h"
#include "platform/profile.h"
#include "shell/dialogs/dialog_support.h"

CPageSystemCatalogue::CPageSystemCatalogue(QWidget* parent, const IProfile& profile,
                                           ICredentialStore* store)
    : CSystemPage(parent) {
    m_connection = new QLineEdit(QString::fromStdString(SharedCatalogueConnection(profile)), this);
    m_connection->setObjectName(QStringLiteral("catalogueConnection"));
    std::string password;
    if (store && !store->Read(kCatalogueCredentialKey, password).ok())
        password.clear();
    m_password = new QLineEdit(QString::fromStdString(password), this);
    m_password->setObjectName(QStringLiteral("cataloguePassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_startPassword = m_password->text();
    auto* local = new QLabel(
        QString::fromStdString(FormatString(IDS_OPT_CATALOGUE_LOCAL, {DefaultCatalogueFile()})),
        this);
    local->setTextFormat(Qt::PlainText);
    local->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(TableText(IDS_OPT_CATALOGUE_SHARED), this));
    layout->addWidget(m_connection);
    layout->addWidget(new QLabel(TableText(IDS_OPT_CATALOGUE_PASSWORD), this));
    layout->addWidget(m_password);
    layout->addWidget(local);
    layout->addStretch(1);
    for (QLineEdit* edit : {m_connection, m_password})
        connect(edit, &QLineEdit::textEdited, this, [this] { MarkModified(); });
}

bool CPageSystemCatalogue::Save(IProfile& profile, ICredentialStore* store, std::string& detail) {
    const std::string connection = m_connection->text().trimmed().toStdString();
    if (connection.empty())
        profile.Remove(kCatalogueSection, kCatalogueSharedKey);
    else
        profile.WriteString(kCatalogueSection, kCatalogueSharedKey, connection);
    if (m_password->text() == m_startPassword || !store)
        return true;
    const std::string password = m_password->text().toStdString();
    const ICredentialStore::Outcome outcome = password.empty()
                                                  ? store->Remove(kCatalogueCredentialKey)
                                                  : store->Write(kCatalogueCredentialKey, password);
    if (!outcome.ok()) {
        detail = outcome.error;
        return false;
    }
    m_startPassword = m_password->text();
    return true;
}
