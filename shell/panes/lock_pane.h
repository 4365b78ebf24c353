#pragma once

#include <QLabel>

// The status bar's lock: shown while the connection to the server is encrypted, hidden
// otherwise, with a tooltip that says so.
class CLockPane : public QLabel {
    Q_OBJECT

public:
    explicit CLockPane(QWidget* parent);
    void SetEncrypted(bool encrypted);
};
