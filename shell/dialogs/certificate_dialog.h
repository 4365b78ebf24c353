#pragma once

#include <QDialog>

#include "sitemap/document_host.h"

// Asks whether a server certificate that nothing vouches for may be taken: the server, why it
// is not trusted, whom it names and who signed it, and its fingerprint to compare. Refuse is
// the default button.
class CCertificateDialog : public QDialog {
    Q_OBJECT

public:
    CCertificateDialog(QWidget* parent, const CertificateQuestion& question);
};

// True when the user accepted the certificate.
bool RunCertificateDialog(QWidget* parent, const CertificateQuestion& question);
