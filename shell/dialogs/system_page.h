#pragma once

#include <QString>
#include <QWidget>
#include <optional>

class QLineEdit;
struct NavloSettings;

// Why a page of the System Options sheet cannot be left: the field to put the focus in, and
// the message to show first (none for a refusal without a message).
struct PageRefusal {
    QLineEdit* field = nullptr;
    QString message;
};

// A page of the System Options sheet. It starts from a copy of the settings, tells when the
// user changed something, and gives back its values when the sheet is confirmed.
class CSystemPage : public QWidget {
    Q_OBJECT

public:
    explicit CSystemPage(QWidget* parent) : QWidget(parent) {}

    // Why the page's fields cannot be taken as they are; nothing when they can.
    virtual std::optional<PageRefusal> Check() const = 0;
    // Writes the page's values into `settings`. Only after Check has passed.
    virtual void CopyTo(NavloSettings& settings) const = 0;

    bool IsModified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }

signals:
    void Modified();

public:
    // Field checks, shared with the server's Connection page.
    // A field holding a whole number of at least 0 ("Please enter a positive integer.").
    static std::optional<PageRefusal> ReadCount(QLineEdit* field, int& value);
    // A field holding a whole number, signed ("Please enter an integer.").
    static std::optional<PageRefusal> ReadInteger(QLineEdit* field, int& value);
    // "Please enter an integer between `min` and `max`." unless `value` is within them.
    static std::optional<PageRefusal> CheckRange(QLineEdit* field, int value, int min, int max);

protected:
    void MarkModified();

private:
    bool m_modified = false;
};
