/*
 * Builds the page of transfer options, checks its number fields and writes its state into a
 * settings object. The constructor reads Settings() once; from then on the widgets hold the state,
 * and CopyTo turns them back into settings after Check has accepted the numbers. Both lists hold
 * text made by ExtensionItem, and ItemExtension gets the extension back out of that text, so the
 * two must agree on the tab as separator. User edits end in MarkModified, and a change of transfer
 * type also passes through UpdateEnabling.
 */
#include "shell/dialogs/page_system_transfer.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeDatabase>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QVBoxLayout>

#include "common/settings.h"
#include "platform/qt/mime_file_type_registry.h"
#include "shell/dialogs/ascii_types.h"
#include "shell/dialogs/dialog_support.h"

namespace {

// These values are at once the ids in m_transferType, the indexes of typeButtons and the numbers
// kept in settings.transferType, so reordering them changes what stored settings mean.
enum { kAllAscii = 0, kAllBinary = 1, kAsAppropriate = 2 };

// The part of an item that names the extension: "*.TXT" of "*.TXT\t- Text".
QString ItemExtension(const QString& item) {
    // Text without a tab comes back whole, so an item with no description, such as "*.XYZ", still
    // yields its extension.
    return item.section('\t', 0, 0);
}

// One item per extension the MIME database has a simple "*.ext" pattern for, sorted. Only the
// last extension of a name decides its transfer type, so "*.tar.gz" is left out.
const QStringList& RegisteredFileItems() {
    // Built on the first call and kept for the life of the process, so later pages don't walk the
    // MIME database again.
    static const QStringList items = [] {
        // Captures the extension with its dot: "*.txt" gives ".txt", while "*.tar.gz", "*.[ch]"
        // and "README*" don't match.
        static const QRegularExpression simpleGlob(QStringLiteral("^\\*(\\.[^.*?\\[\\]]+)$"));
        QSet<QString> seen;
        QStringList result;
        for (const QMimeType& type : QMimeDatabase().allMimeTypes()) {
            for (const QString& glob : type.globPatterns()) {
                const QRegularExpressionMatch match = simpleGlob.match(glob);
                if (!match.hasMatch())
                    continue;
                const QString extension = match.captured(1).toLower();
                if (seen.contains(extension))
                    continue;
                // Marked before the description is known, so an extension shared by several MIME
                // types is looked up once, even when it turns out to have none.
                seen.insert(extension);
                const QString item = CPageSystemTransfer::ExtensionItem(extension);
                // A tab is present only when a description was found; extensions without one are
                // left out of the list.
                if (item.contains('\t'))
                    result.append(item);
            }
        }
        result.sort();
        return result;
    }();
    return items;
}

QListWidget* AddList(QWidget* parent, const char* name) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    // Sorting places each added item by its text, so row order, which CopyTo follows, is not the
    // order of adding.
    list->setSortingEnabled(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Wide enough for an extension and most of its description.
    list->setMinimumWidth(DialogUnitsX(list, 150));
    return list;
}

QCheckBox* AddCheckBox(QWidget* parent, unsigned textId, const char* name, bool checked) {
    auto* box = new QCheckBox(TableText(textId), parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(checked);
    return box;
}

} // namespace

CPageSystemTransfer::CPageSystemTransfer(QWidget* parent) : CSystemPage(parent) {
    const NavloSettings& settings = Settings();

    auto* options = new QGroupBox(TableText(IDS_OPT_TRANSFER_OPTIONS), this);
    m_transferType = new QButtonGroup(this);
    auto* optionsLayout = new QVBoxLayout(options);
    const std::pair<unsigned, const char*> typeButtons[] = {
        {IDS_OPT_TRANSFER_ALL_ASCII, "transferAscii"},
        {IDS_OPT_TRANSFER_ALL_BINARY, "transferBinary"},
        {IDS_OPT_TRANSFER_APPROPRIATE, "transferAppropriate"},
    };
    for (int id = 0; id < 3; ++id) {
        auto* button = new QRadioButton(TableText(typeButtons[id].first), options);
        button->setObjectName(QString::fromLatin1(typeButtons[id].second));
        m_transferType->addButton(button, id);
        optionsLayout->addWidget(button);
    }
    // An id without a button, such as 3, gives null here and leaves all three buttons unchecked.
    // checkedId() is then -1, which disables the ASCII group and makes CopyTo keep the stored
    // type.
    if (QAbstractButton* button = m_transferType->button(settings.transferType))
        button->setChecked(true);

    m_refreshDays = new QLineEdit(QString::number(settings.refreshDays), this);
    m_refreshDays->setObjectName(QStringLiteral("refreshDays"));
    m_refreshDays->setMaximumWidth(DialogUnitsX(this, 40));
    m_simultaneous = new QLineEdit(QString::number(settings.simultaneousTransfers), this);
    m_simultaneous->setObjectName(QStringLiteral("simultaneousTransfers"));
    m_simultaneous->setMaximumWidth(DialogUnitsX(this, 40));
    m_retries = new QLineEdit(QString::number(settings.transferRetries), this);
    m_retries->setObjectName(QStringLiteral("transferRetries"));
    m_retries->setMaximumWidth(DialogUnitsX(this, 40));
    m_confirmTransfers =
        AddCheckBox(this, IDS_OPT_CONFIRM_TRANSFERS, "confirmTransfers", settings.confirmTransfers);

    m_asciiGroup = new QGroupBox(TableText(IDS_OPT_TRANSFER_AS_ASCII_GROUP), this);
    m_asciiGroup->setObjectName(QStringLiteral("asciiGroup"));
    m_registeredFiles = AddList(m_asciiGroup, "registeredFiles");
    m_registeredFiles->addItems(RegisteredFileItems());
    m_asciiFiles = AddList(m_asciiGroup, "asciiFiles");
    // Stored extensions are listed even when the MIME database doesn't know them, as items without
    // a description, so saving the page doesn't lose them.
    for (const std::string& extension : SplitAsciiTypes(settings.asciiTypes))
        m_asciiFiles->addItem(ExtensionItem(QString::fromStdString(extension)));
    auto* add = new QPushButton(TableText(IDS_OPT_ADD), m_asciiGroup);
    add->setObjectName(QStringLiteral("add"));
    auto* remove = new QPushButton(TableText(IDS_OPT_REMOVE), m_asciiGroup);
    remove->setObjectName(QStringLiteral("remove"));
    m_noExtensionAsAscii = AddCheckBox(m_asciiGroup, IDS_OPT_NULL_EXTENSION_ASCII,
                                       "noExtensionAsAscii", settings.noExtensionAsAscii);
    // The box is tied to viewFilesAsAscii despite its different name; CopyTo uses the same pair,
    // and both places must change together.
    m_longExtensionAsAscii = AddCheckBox(m_asciiGroup, IDS_OPT_LONG_EXTENSION_ASCII,
                                         "longExtensionAsAscii", settings.viewFilesAsAscii);

    auto* buttons = new QVBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    auto* asciiLayout = new QGridLayout(m_asciiGroup);
    asciiLayout->addWidget(new QLabel(TableText(IDS_OPT_REGISTERED_FILES), m_asciiGroup), 0, 0);
    asciiLayout->addWidget(new QLabel(TableText(IDS_OPT_TRANSFER_AS_ASCII_LIST), m_asciiGroup), 0,
                           2);
    asciiLayout->addWidget(m_registeredFiles, 1, 0);
    asciiLayout->addLayout(buttons, 1, 1);
    asciiLayout->addWidget(m_asciiFiles, 1, 2);
    asciiLayout->addWidget(m_noExtensionAsAscii, 2, 0, 1, 3);
    asciiLayout->addWidget(m_longExtensionAsAscii, 3, 0, 1, 3);
    asciiLayout->setColumnStretch(0, 1);
    asciiLayout->setColumnStretch(2, 1);

    auto* refresh = new QHBoxLayout;
    refresh->addWidget(new QLabel(TableText(IDS_OPT_REFRESH_AFTER), this));
    refresh->addWidget(m_refreshDays);
    refresh->addWidget(new QLabel(TableText(IDS_OPT_DAYS), this));
    refresh->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addLayout(refresh);
    right->addWidget(m_confirmTransfers);
    auto* queue = new QGridLayout;
    queue->addWidget(new QLabel(TableText(IDS_OPT_SIMULTANEOUS_TRANSFERS), this), 0, 0);
    queue->addWidget(m_simultaneous, 0, 1);
    queue->addWidget(new QLabel(TableText(IDS_OPT_TRANSFER_RETRIES), this), 1, 0);
    queue->addWidget(m_retries, 1, 1);
    queue->setColumnStretch(2, 1);
    right->addLayout(queue);
    right->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(options);
    top->addLayout(right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_asciiGroup, 1);

    // idClicked, like clicked and textEdited below, reports user actions and not values set from
    // code, so filling in the page doesn't mark it as modified.
    connect(m_transferType, &QButtonGroup::idClicked, this, [this] {
        UpdateEnabling();
        MarkModified();
    });
    connect(add, &QPushButton::clicked, this, &CPageSystemTransfer::AddSelected);
    connect(remove, &QPushButton::clicked, this, &CPageSystemTransfer::RemoveSelected);
    for (QCheckBox* box : {m_confirmTransfers, m_noExtensionAsAscii, m_longExtensionAsAscii})
        connect(box, &QCheckBox::clicked, this, [this] { MarkModified(); });
    for (QLineEdit* field : {m_refreshDays, m_simultaneous, m_retries})
        connect(field, &QLineEdit::textEdited, this, [this] { MarkModified(); });
    // The initial setChecked sends no idClicked, so the group's state has to be set once by hand.
    UpdateEnabling();
}

QString CPageSystemTransfer::ExtensionItem(const QString& extension) {
    // Shown in upper case but looked up in lower case: ".txt" described as "Text" becomes
    // "*.TXT\t- Text", and stays "*.TXT" when Describe returns false.
    QString item = '*' + extension.toUpper();
    std::string description;
    if (CMimeFileTypeRegistry().Describe(extension.toLower().toStdString(), description))
        item += QStringLiteral("\t- ") + QString::fromStdString(description);
    return item;
}

void CPageSystemTransfer::AddSelected() {
    const QListWidgetItem* selected = m_registeredFiles->currentItem();
    // A list can have a current item that isn't selected, so both are tested; an empty list has no
    // current item at all.
    if (!selected || !selected->isSelected())
        return;
    const QString extension = ItemExtension(selected->text());
    // Only the extension part is compared, ignoring case, so a differing or absent description
    // can't let the same extension in twice.
    for (int row = 0; row < m_asciiFiles->count(); ++row) {
        if (ItemExtension(m_asciiFiles->item(row)->text())
                .compare(extension, Qt::CaseInsensitive) == 0)
            return;
    }
    // Copies the text; the item stays in the registered list and can be added again after a
    // removal.
    m_asciiFiles->addItem(selected->text());
    MarkModified();
}

void CPageSystemTransfer::RemoveSelected() {
    QListWidgetItem* selected = m_asciiFiles->currentItem();
    if (!selected || !selected->isSelected())
        return;
    // Deleting a QListWidgetItem also takes it out of its list, so no separate removal is needed.
    delete selected;
    MarkModified();
}

void CPageSystemTransfer::UpdateEnabling() {
    // Disabling the group box disables everything inside it but leaves the lists and boxes as they
    // are, and CopyTo still saves them.
    m_asciiGroup->setEnabled(m_transferType->checkedId() == kAsAppropriate);
}

std::optional<PageRefusal> CPageSystemTransfer::Check() const {
    struct Field {
        QLineEdit* edit;
        int low, high;
    };
    // Fields are tested in this order and the first refusal ends the check, so the user is told of
    // one field at a time. The range is tested only once the text has been read as a number.
    for (const Field& field :
         {Field{m_refreshDays, kMinRefreshDays, kMaxRefreshDays},
          Field{m_simultaneous, kMinSimultaneousTransfers, kMaxSimultaneousTransfers},
          Field{m_retries, kMinTransferRetries, kMaxTransferRetries}}) {
        int value = 0;
        if (auto refusal = ReadInteger(field.edit, value))
            return refusal;
        if (auto refusal = CheckRange(field.edit, value, field.low, field.high))
            return refusal;
    }
    return std::nullopt;
}

void CPageSystemTransfer::CopyTo(NavloSettings& settings) const {
    // With no button checked the id is -1, which must not overwrite the stored type.
    if (m_transferType->checkedId() >= 0)
        settings.transferType = m_transferType->checkedId();
    // The refusals are ignored and no range is tested here, so Check has to pass first;
    // CPropertySheet sees to that before it calls TakePages.
    ReadInteger(m_refreshDays, settings.refreshDays);
    ReadInteger(m_simultaneous, settings.simultaneousTransfers);
    ReadInteger(m_retries, settings.transferRetries);
    settings.confirmTransfers = m_confirmTransfers->isChecked();
    settings.noExtensionAsAscii = m_noExtensionAsAscii->isChecked();
    settings.viewFilesAsAscii = m_longExtensionAsAscii->isChecked();
    std::string types;
    // Dropping the "*" leaves the dot as the only separator: rows "*.HTM\t- Web page" and "*.TXT"
    // give ".HTM.TXT". An empty list gives an empty string.
    for (int row = 0; row < m_asciiFiles->count(); ++row)
        types += ItemExtension(m_asciiFiles->item(row)->text()).mid(1).toStdString();
    settings.asciiTypes = types;
}
