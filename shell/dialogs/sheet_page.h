#pragma once

#include <QString>
#include <QWidget>
#include <optional>

class QCheckBox;
class QHBoxLayout;
class QLineEdit;

// Why a page of a property sheet cannot be left: the field to put the focus in, and the message
// to show first (none for a refusal without a message).
struct PageRefusal {
    QLineEdit* field = nullptr;
    QString message;
};

// The "Connect to Port 21" box and the Port field beside it, as the connection pages show them.
struct PortRow {
    QCheckBox* useDefault = nullptr;
    QLineEdit* port = nullptr;
    QHBoxLayout* layout = nullptr;
};

// A page of a property sheet (CPropertySheet): it tells when the user changed something and may
// refuse its fields.
class CSheetPage : public QWidget {
    Q_OBJECT

public:
    explicit CSheetPage(QWidget* parent) : QWidget(parent) {}

    // Why the page's fields cannot be taken as they are; nothing when they can.
    virtual std::optional<PageRefusal> Check() const { return std::nullopt; }

    // Field checks with the framework's messages.
    // A field holding a whole number of at least 0 ("Please enter a positive integer.").
    static std::optional<PageRefusal> ReadCount(QLineEdit* field, int& value);
    // A field holding a whole number, signed ("Please enter an integer.").
    static std::optional<PageRefusal> ReadInteger(QLineEdit* field, int& value);
    // "Please enter an integer between `min` and `max`." unless `value` is within them.
    static std::optional<PageRefusal> CheckRange(QLineEdit* field, int value, int min, int max);

    // The port row of `page`, the box checked when `useDefault`, the field showing `port`.
    static PortRow MakePortRow(QWidget* page, bool useDefault, const QString& port);

signals:
    void Modified();
};
