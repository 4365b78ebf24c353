/*
 * Holds the field checks and the port row that property pages share. The two Read functions parse
 * a field through one common parser and either set the value or return a refusal naming the field
 * and the message; CheckRange then tests a number already read. An empty optional means success
 * throughout, so a page can return the first refusal it meets.
 */
#include "shell/dialogs/sheet_page.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <limits>

#include "shell/dialogs/dialog_support.h"

namespace {

// The field's text as a 32-bit number: blanks around it are allowed, a sign only when asked.
std::optional<int> ParseWholeNumber(const QLineEdit* field, bool allowSign) {
    const QString text = field->text().trimmed();
    // The sign is tested on the text because the value alone would let "+5" and "-0" through as
    // counts.
    if (text.isEmpty() || (!allowSign && (text.front() == '-' || text.front() == '+')))
        return std::nullopt;
    bool ok = false;
    // Parsed as 64 bits first, so that the int range can be tested before narrowing: "3000000000"
    // parses but is refused, as it exceeds 2147483647.
    const qlonglong value = text.toLongLong(&ok);
    if (!ok || value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min() ||
        (!allowSign && value < 0))
        return std::nullopt;
    return static_cast<int>(value);
}

} // namespace

std::optional<PageRefusal> CSheetPage::ReadCount(QLineEdit* field, int& value) {
    const std::optional<int> number = ParseWholeNumber(field, false);
    if (!number)
        return PageRefusal{field, TableText(IDS_OPT_ENTER_POSITIVE_INTEGER)};
    // Reached only with a valid number; after a refusal `value` is unchanged.
    value = *number;
    return std::nullopt;
}

std::optional<PageRefusal> CSheetPage::ReadInteger(QLineEdit* field, int& value) {
    const std::optional<int> number = ParseWholeNumber(field, true);
    if (!number)
        return PageRefusal{field, TableText(IDS_OPT_ENTER_INTEGER)};
    value = *number;
    return std::nullopt;
}

std::optional<PageRefusal> CSheetPage::CheckRange(QLineEdit* field, int value, int min, int max) {
    // Both ends belong to the range: with 1 to 10, 10 passes and 0 is refused.
    if (value >= min && value <= max)
        return std::nullopt;
    const std::string text =
        FormatString(IDS_OPT_ENTER_INTEGER_BETWEEN, {std::to_string(min), std::to_string(max)});
    return PageRefusal{field, QString::fromStdString(text)};
}

// The widgets are children of `page`, but the layout has no parent yet: the caller must add it to
// the page's own layout. No signals are connected here, so reacting to the box or the field is up
// to the caller as well.
PortRow CSheetPage::MakePortRow(QWidget* page, bool useDefault, const QString& port) {
    PortRow row;
    row.useDefault = new QCheckBox(TableText(IDS_OPT_CONNECT_PORT_21), page);
    row.useDefault->setObjectName(QStringLiteral("useDefaultPort"));
    row.useDefault->setChecked(useDefault);
    row.port = new QLineEdit(port, page);
    row.port->setObjectName(QStringLiteral("port"));
    row.port->setMaximumWidth(DialogUnitsX(page, 40));
    row.layout = new QHBoxLayout;
    row.layout->addWidget(row.useDefault);
    row.layout->addSpacing(DialogUnitsX(page, 12));
    auto* label = new QLabel(TableText(IDS_OPT_PORT), page);
    label->setBuddy(row.port);
    row.layout->addWidget(label);
    row.layout->addWidget(row.port);
    row.layout->addStretch(1);
    return row;
}
