#pragma once

#include <QDialog>

#include "sitemap/document_host.h"

class QLineEdit;

// "New FTP Server": the address, user name, password and root folder of a new connection.
// "Connect" keeps the dialog open while the address is empty (focus in the field, no message)
// or longer than kMaxAddressLength characters (with a message).
class CNewServerDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int kMaxAddressLength = 256;

    CNewServerDialog(QWidget* parent, const NewServerValues& values);

    NewServerValues Values() const;
    // "Connect".
    void accept() override;

private:
    QLineEdit* m_address = nullptr;
    QLineEdit* m_userName = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_rootDirectory = nullptr;
};

// Shows the dialog starting from `values`; on "Connect" fills `values` and returns true.
bool RunNewServerDialog(QWidget* parent, NewServerValues& values);
