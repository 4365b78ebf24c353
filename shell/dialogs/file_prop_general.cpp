/*
 * Builds the page as a two-column grid from the caller's facts and lets the description be edited.
 * The constructor keeps two references for later: the description's original bytes, and the text
 * as the edit gives it back. Apply compares the edit with the second to choose between the first
 * and the new text, and the accessor returns that choice.
 */
#include "shell/dialogs/file_prop_general.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>

#include "shell/dialogs/dialog_support.h"

namespace {

QLabel* AddValue(QWidget* page, QGridLayout* grid, int row, unsigned label, const QString& value,
                 const char* name) {
    // Label 0 gives an empty caption, which is what sizeLabel and dateLabel hold until a caller
    // sets them; the value still keeps its row.
    auto* caption = new QLabel(label ? TableText(label) : QString(), page);
    caption->setObjectName(QLatin1String(name) + QStringLiteral("Label"));
    auto* text = new QLabel(value, page);
    text->setObjectName(QLatin1String(name));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setWordWrap(true);
    grid->addWidget(caption, row, 0, Qt::AlignTop);
    grid->addWidget(text, row, 1);
    return text;
}

void AddRule(QWidget* page, QGridLayout* grid, int row) {
    auto* rule = new QFrame(page);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    grid->addWidget(rule, row, 0, 1, 2);
}

} // namespace

CFilePropGeneral::CFilePropGeneral(QWidget* parent, const FilePropFacts& facts)
    : CFilePropPage(parent), m_original(facts.description), m_description(facts.description) {
    auto* grid = new QGridLayout(this);
    grid->setColumnMinimumWidth(0, DialogUnitsX(this, 50));
    grid->setColumnStretch(1, 1);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon"));
    icon->setPixmap(facts.icon.pixmap(32, 32));
    auto* name = new QLabel(facts.name, this);
    name->setObjectName(QStringLiteral("name"));
    name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    name->setWordWrap(true);
    grid->addWidget(icon, 0, 0);
    grid->addWidget(name, 0, 1);
    AddRule(this, grid, 1);
    AddValue(this, grid, 2, IDS_PROP_TYPE_LABEL, facts.type, "type");
    AddValue(this, grid, 3, IDS_PROP_LOCATION_LABEL, facts.location, "location");
    AddValue(this, grid, 4, facts.sizeLabel, facts.size, "size");
    AddRule(this, grid, 5);
    AddValue(this, grid, 6, facts.dateLabel, facts.date, "date");
    AddRule(this, grid, 7);

    auto* label = new QLabel(TableText(IDS_PROP_DESCRIPTION_LABEL), this);
    m_descriptionEdit = new QPlainTextEdit(this);
    m_descriptionEdit->setObjectName(QStringLiteral("description"));
    label->setBuddy(m_descriptionEdit);
    m_descriptionEdit->setPlainText(QString::fromUtf8(
        facts.description.data(), static_cast<qsizetype>(facts.description.size())));
    // Read back from the edit, not taken from the facts: a description "a\r\nb" comes back as
    // "a\nb", and comparing with the former would make an untouched text look edited.
    m_shownDescription = m_descriptionEdit->toPlainText();
    m_descriptionEdit->setTabChangesFocus(true);
    grid->addWidget(label, 8, 0, 1, 2);
    grid->addWidget(m_descriptionEdit, 9, 0, 1, 2);
    grid->setRowStretch(9, 1);

    // Connected after setPlainText, so filling the edit does not report a change.
    connect(m_descriptionEdit, &QPlainTextEdit::textChanged, this, [this] { emit Modified(); });
}

void CFilePropGeneral::Apply() {
    // m_shownDescription and m_original stay as the constructor set them, so typing, applying,
    // undoing and applying again brings the original bytes back.
    const QString text = m_descriptionEdit->toPlainText();
    // Untouched text keeps the object's bytes: the edit may have changed line ends or bytes that
    // are not UTF-8.
    m_description = text == m_shownDescription ? m_original : text.toStdString();
}
