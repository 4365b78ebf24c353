/*
 * Edits a macro in place: the tree lists its steps and the rows below hold the properties of one
 * step. When the selection moves, the rows are first saved into the step being left and then
 * filled from the new one, and a refused save puts the old selection back. Grouping, deleting and
 * dropping change the macro first and then refill the tree from it, so items are found again by
 * their step and not kept. m_filling mutes the selection changes the code makes itself. A drag
 * runs from BeginStepDrag through CanDropOn and DropStep to EndStepDrag, which makes its token
 * worthless.
 */
#include "shell/dialogs/edit_macro_dialog.h"

#include <QComboBox>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "macro/macro_blocks.h"
#include "macro/macro_collection.h"
#include "macro/macro_name.h"
#include "macro/macro_property.h"
#include "shell/dialogs/dialog_support.h"
#include "shell/dialogs/macro_tree.h"
#include "shell/dialogs/message_dialog.h"
#include "sitemap/message_host.h"

namespace {

// Must stay a multiple of four: the token is filled in whole quint32 values, so 16 bytes take four
// of them, while 18 would leave the last two bytes unset.
constexpr int kTokenBytes = 16;

// The row of the step's class for a property; null for a property the class does not have
// (as a hand-made macro file may hold): such a value is shown and kept, never changed.
const MacroPropertyRow* RowOf(const CMacroStep& step, const std::string& name) {
    // The table holds string ids but a step keys its values by the text itself, so each id is
    // loaded and compared; the first match wins.
    for (const MacroPropertyRow& row : step.PropertyTable())
        if (LoadString(row.nameId) == name)
            return &row;
    return nullptr;
}

// The macro tree of the dialog: it starts step drags and takes drops through the dialog, and
// scrolls one item at a time while a drag is held at its top or bottom edge.
class CStepTree : public QTreeWidget {
public:
    CStepTree(CEditMacroDialog* dialog) : QTreeWidget(dialog), m_dialog(dialog) {
        setHeaderHidden(true);
        setDragEnabled(true);
        setAcceptDrops(true);
        viewport()->setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::DragDrop);
        // Offer colours the target item itself, so Qt's own drop mark is not wanted.
        setDropIndicatorShown(false);
        // The timer is a member that also has the tree as its parent. It is destroyed with the
        // members, before the QObject base deletes its children, and takes itself off their list,
        // so it is not deleted twice.
        m_scroll.setParent(this);
        m_scroll.setObjectName(QStringLiteral("dragScroll"));
        m_scroll.setInterval(100);
        QObject::connect(&m_scroll, &QTimer::timeout, this, [this] { ScrollOneItem(); });
    }

protected:
    // Replaces Qt's own drag, which would remove the dragged rows after a move; here the tree
    // changes only by being refilled from the macro.
    void startDrag(Qt::DropActions) override {
        QTreeWidgetItem* item = currentItem();
        QMimeData* data = m_dialog->BeginStepDrag(item);
        // Nothing was begun for an item without a step, so there is nothing to end either.
        if (!data)
            return;
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        drag->setPixmap(viewport()->grab(visualItemRect(item)));
        // Returns once the drag is over. A drop on this tree is handled within the call and may
        // refill the tree, so `item` must not be used after it, and the token may be withdrawn
        // only now.
        drag->exec(Qt::MoveAction);
        m_scroll.stop();
        m_dialog->EndStepDrag();
    }

    void dragEnterEvent(QDragEnterEvent* event) override { Offer(event); }
    void dragMoveEvent(QDragMoveEvent* event) override { Offer(event); }
    void dragLeaveEvent(QDragLeaveEvent*) override {
        m_scroll.stop();
        ClearDropHighlight();
    }

    // The highlight goes before DropStep is called: that may refill the tree, and m_highlighted
    // could then point to an item that no longer exists. The base class is not called, so Qt moves
    // no items by itself.
    void dropEvent(QDropEvent* event) override {
        m_scroll.stop();
        ClearDropHighlight();
        const QTreeWidgetItem* target = itemAt(event->position().toPoint());
        if (m_dialog->DropStep(event->mimeData(), target)) {
            event->setDropAction(Qt::MoveAction);
            event->accept();
        } else {
            event->ignore();
        }
    }

private:
    // Answers both enter and move events. The edge zones are half a line high but at least 4
    // pixels: with a font height of 18 and a viewport of 200, y below 9 scrolls up and y from 191
    // on scrolls down.
    void Offer(QDragMoveEvent* event) {
        const QPoint at = event->position().toPoint();
        const int edge = qMax(4, fontMetrics().height() / 2);
        m_scrollBy = at.y() < edge ? -1 : at.y() >= viewport()->height() - edge ? 1 : 0;
        // The first step comes at once and the timer does the rest. While it runs, further move
        // events add no steps, so the speed does not depend on how much the mouse moves.
        if (m_scrollBy != 0 && !m_scroll.isActive()) {
            ScrollOneItem();
            m_scroll.start();
        } else if (m_scrollBy == 0) {
            m_scroll.stop();
        }
        // Looked up after the scrolling above, which may have brought another item under the
        // pointer.
        QTreeWidgetItem* target = itemAt(at);
        // Cleared before the new target is judged, so a refused target leaves no item coloured.
        ClearDropHighlight();
        if (m_dialog->CanDropOn(event->mimeData(), target)) {
            m_highlighted = target;
            m_highlighted->setBackground(0, palette().highlight());
            m_highlighted->setForeground(0, palette().highlightedText());
            event->setDropAction(Qt::MoveAction);
            event->accept(visualItemRect(target));
        } else {
            event->ignore();
        }
    }

    void ScrollOneItem() {
        // The scroll bar keeps the value within its range, so ticks at either end of the tree
        // change nothing.
        verticalScrollBar()->setValue(verticalScrollBar()->value() +
                                      m_scrollBy * verticalScrollBar()->singleStep());
    }

    void ClearDropHighlight() {
        if (m_highlighted) {
            // An empty brush takes the item's own colour away, and it is drawn in the tree's
            // colours again.
            m_highlighted->setBackground(0, QBrush());
            m_highlighted->setForeground(0, QBrush());
        }
        m_highlighted = nullptr;
    }

    CEditMacroDialog* m_dialog;
    QTimer m_scroll;
    // -1 scrolls up, 1 scrolls down, 0 means that the pointer is in neither edge zone.
    int m_scrollBy = 0;
    QTreeWidgetItem* m_highlighted = nullptr;
};

} // namespace

// The macro, the collection and the recording are held by reference or pointer, not copied, so
// they must outlive the dialog.
CEditMacroDialog::CEditMacroDialog(QWidget* parent, CMacro& macro,
                                   const CMacroCollection& collection, std::function<void()> help,
                                   const CMacro* recording)
    : QDialog(parent), m_macro(macro), m_collection(collection), m_recording(recording) {
    setWindowTitle(TableText(IDS_EDIT_MACRO_TITLE));

    auto* nameLabel = new QLabel(TableText(IDS_MACRO_NAME_LABEL), this);
    m_name = new QLineEdit(QString::fromStdString(macro.GetName()), this);
    m_name->setObjectName(QStringLiteral("macroName"));
    nameLabel->setBuddy(m_name);

    m_tree = new CStepTree(this);
    m_tree->setObjectName(QStringLiteral("tree"));
    m_tree->setMinimumSize(DialogUnitsX(this, 200), DialogUnitsY(this, 110));

    const auto button = [this](unsigned textId, const char* name) {
        return DialogButton(this, textId, name);
    };
    QPushButton* ok = button(IDS_MSGDLG_BUTTON_OK, "ok");
    ok->setDefault(true);
    QPushButton* helpButton = button(IDS_MACRO_HELP, "help");
    m_createGroup = button(IDS_MACRO_CREATE_GROUP, "createGroup");
    m_deleteStep = button(IDS_MACRO_DELETE_STEP, "deleteStep");
    helpButton->setEnabled(static_cast<bool>(help));
    connect(ok, &QPushButton::clicked, this, &CEditMacroDialog::accept);
    connect(helpButton, &QPushButton::clicked, this, [help] {
        if (help)
            help();
    });
    connect(m_createGroup, &QPushButton::clicked, this, &CEditMacroDialog::OnCreateGroup);
    connect(m_deleteStep, &QPushButton::clicked, this, &CEditMacroDialog::OnDeleteStep);

    auto* rows = new QGridLayout;
    rows->setColumnStretch(1, 1);
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        Row& row = m_rows[i];
        const QString n = QString::number(i);
        row.label = new QLabel(this);
        row.label->setObjectName(QStringLiteral("label") + n);
        // SaveRows reads the label back as the property's name, and names may come from a macro
        // file, so the text must not be taken as markup.
        row.label->setTextFormat(Qt::PlainText);
        row.choices = new QComboBox(this);
        row.choices->setObjectName(QStringLiteral("choices") + n);
        row.value = new QLineEdit(this);
        row.value->setObjectName(QStringLiteral("value") + n);
        const int line = static_cast<int>(i);
        rows->addWidget(row.label, line, 0);
        // The list and the edit share one cell; ShowStep shows one of the two for each row it
        // uses.
        rows->addWidget(row.choices, line, 1);
        rows->addWidget(row.value, line, 1);
    }

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(m_name, 1);
    auto* left = new QVBoxLayout;
    left->addLayout(nameRow);
    left->addWidget(m_tree, 1);
    left->addLayout(rows);
    auto* right = new QVBoxLayout;
    right->addWidget(ok);
    right->addWidget(helpButton);
    right->addSpacing(DialogUnitsY(this, 8));
    right->addWidget(m_createGroup);
    right->addWidget(m_deleteStep);
    right->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right);

    m_createGroup->setEnabled(false);
    m_deleteStep->setEnabled(false);
    m_filling = true;
    FillTree(m_tree, m_macro);
    // The dialog opens with no step selected, which agrees with the disabled buttons and the
    // hidden rows.
    m_tree->setCurrentItem(nullptr);
    m_filling = false;
    HideRows();
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { OnCurrentItemChanged(current); });
    m_name->setFocus();
}

// `current` may be null when the selection is lost. After a deletion m_shownStep is null, so there
// is nothing to save and the new item is shown directly.
void CEditMacroDialog::OnCurrentItemChanged(QTreeWidgetItem* current) {
    if (m_filling)
        return;
    if (m_shownStep && !SaveRows()) {
        // The shown step keeps the selection until its mandatory values are given. A click
        // goes on to select the clicked item after this returns, so it is put back once more
        // when the click is done.
        ReselectShownStep();
        // With `this` as the context, the call is dropped if the dialog is destroyed first.
        QTimer::singleShot(0, this, [this] { ReselectShownStep(); });
        return;
    }
    ShowStep(ItemStep(current));
    UpdateButtons();
}

void CEditMacroDialog::ReselectShownStep() {
    QTreeWidgetItem* item = FindStepItem(m_tree, m_shownStep);
    if (!item)
        return;
    // Without the flag this change would come back to OnCurrentItemChanged, which would try to
    // save again and repeat the message about the empty value.
    m_filling = true;
    m_tree->setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect);
    m_filling = false;
}

void CEditMacroDialog::UpdateButtons() {
    const QTreeWidgetItem* current = m_tree->currentItem();
    // True for the two upper levels only: a top item has no parent and its child has no
    // grandparent, while an item one level deeper has both, so no group can be made from it.
    const bool shallow = current && (!current->parent() || !current->parent()->parent());
    m_createGroup->setEnabled(shallow);
    m_deleteStep->setEnabled(current != nullptr);
}

void CEditMacroDialog::ShowStep(CMacroStep* step) {
    HideRows();
    // Set even when null, so that SaveRows does not write into a step that is no longer shown.
    m_shownStep = step;
    if (!step)
        return;
    std::size_t i = 0;
    for (const auto& [name, value] : step->Properties()) {
        // Properties beyond the fourth are not shown. They keep their values, as SaveRows writes
        // back only the rows in use.
        if (i == m_rows.size())
            break;
        Row& row = m_rows[i++];
        const MacroPropertyRow* property = RowOf(*step, name);
        row.label->setText(QString::fromStdString(name));
        row.label->show();
        if (property && property->choicesId != 0) {
            row.choices->clear();
            int selected = -1;
            for (const MacroChoice& choice : SplitChoices(LoadString(property->choicesId))) {
                if (choice.value == value)
                    selected = row.choices->count();
                // The user sees the text, while the value travels as item data, which is what
                // SaveRows reads.
                row.choices->addItem(QString::fromStdString(choice.text),
                                     QString::fromStdString(choice.value));
            }
            // A value the list does not offer (a hand-edited file) stays as it is unless the
            // user picks another.
            if (selected < 0 && !value.empty()) {
                selected = row.choices->count();
                row.choices->addItem(QString::fromStdString(value), QString::fromStdString(value));
            }
            // With an empty value that the list does not offer this is -1: the list shows blank
            // and SaveRows reads an empty string, which a mandatory property refuses.
            row.choices->setCurrentIndex(selected);
            row.choices->setEnabled(property->editable);
            row.choices->show();
        } else {
            row.value->setText(QString::fromStdString(value));
            const bool readOnly = !property || !property->editable;
            row.value->setReadOnly(readOnly);
            // A value that cannot be changed looks like it: on the dialog's own background.
            QPalette colours = palette();
            if (readOnly)
                colours.setColor(QPalette::Base, colours.color(QPalette::Window));
            // Set for editable values too, as the same edit may still have the read-only
            // background from an earlier step.
            row.value->setPalette(colours);
            // Setting the text leaves the cursor at its end; moved back, a long value shows its
            // beginning.
            row.value->setCursorPosition(0);
            row.value->show();
        }
    }
}

// Hiding is also state: SaveRows takes a row with a hidden label as unused, and a hidden list as a
// sign that the value is in the edit.
void CEditMacroDialog::HideRows() {
    for (Row& row : m_rows) {
        row.label->hide();
        row.choices->hide();
        row.value->hide();
    }
}

// Works in two passes: all rows are read and checked before the first is stored, so a refusal
// leaves the step wholly as it was.
bool CEditMacroDialog::SaveRows() {
    if (!m_shownStep)
        return true;
    std::vector<std::pair<std::string, std::string>> values;
    for (Row& row : m_rows) {
        // isHidden tells whether the row itself was hidden, whether or not the dialog is on the
        // screen.
        if (row.label->isHidden())
            continue;
        const std::string name = row.label->text().toStdString();
        const bool listed = !row.choices->isHidden();
        const std::string value = listed ? row.choices->currentData().toString().toStdString()
                                         : row.value->text().toStdString();
        const MacroPropertyRow* property = RowOf(*m_shownStep, name);
        if (value.empty() && property && property->mandatory) {
            ShowMessageDialog(this, name + std::string(LoadString(IDS_MACRO_MANDATORY)),
                              MSG_OK | MSG_ICON_EXCLAMATION, "");
            if (listed)
                row.choices->setFocus();
            else
                row.value->setFocus();
            return false;
        }
        values.emplace_back(name, value);
    }
    for (auto& [name, value] : values)
        m_shownStep->Properties()[name] = std::move(value);
    // The step's text in the tree is taken again after its values were stored, so that the tree
    // agrees with them.
    if (QTreeWidgetItem* item = FindStepItem(m_tree, m_shownStep))
        item->setText(0, QString::fromStdString(m_shownStep->GetDisplayText()));
    return true;
}

// Leaves m_shownStep and the rows alone, so text typed but not yet saved survives a grouping or a
// move.
void CEditMacroDialog::Refill() {
    m_filling = true;
    FillTree(m_tree, m_macro);
    m_filling = false;
    UpdateButtons();
}

void CEditMacroDialog::OnCreateGroup() {
    const CMacroStep* selected = ItemStep(m_tree->currentItem());
    if (!selected)
        return;
    if (CreateGroup(m_macro, selected))
        Refill();
}

void CEditMacroDialog::OnDeleteStep() {
    const CMacroStep* selected = ItemStep(m_tree->currentItem());
    if (!selected)
        return;
    // The rows belong to a step that may be about to go: they are dropped, never saved.
    m_shownStep = nullptr;
    HideRows();
    m_filling = true;
    // `selected` was read before this. With no current item, the refill has no selection to keep
    // for a step that is gone.
    m_tree->setCurrentItem(nullptr);
    m_filling = false;
    DeleteStepBlock(m_macro, selected);
    Refill();
}

// The refusal picks the message text, and 0 means that the name can be taken. A refused name is
// left selected, so typing replaces it.
bool CEditMacroDialog::CheckName(const QString& name) {
    const unsigned refusal =
        MacroNameRefusal(name.toStdString(), m_collection, &m_macro, m_recording);
    if (refusal == 0)
        return true;
    ShowMessageDialog(this, MacroNameRefusalText(refusal), MSG_OK | MSG_ICON_EXCLAMATION, "");
    m_name->setFocus();
    m_name->selectAll();
    return false;
}

// The rows are stored before the name is checked. With good rows and a refused name, the step
// already has its new values while the macro keeps its old name and the dialog stays open.
void CEditMacroDialog::accept() {
    if (!SaveRows())
        return;
    // The trimmed name is both checked and stored, so the two cannot differ.
    const std::string name = TrimmedMacroName(m_name->text().toStdString());
    if (!CheckName(QString::fromStdString(name)))
        return;
    m_macro.SetName(name);
    QDialog::accept();
}

QString CEditMacroDialog::StepMimeType() {
    return QStringLiteral("application/x-oftp-macro-step");
}

// Each drag gets a new random token, so data left from an earlier drag does not match. The caller
// takes over the returned object and hands it to QDrag.
QMimeData* CEditMacroDialog::BeginStepDrag(QTreeWidgetItem* item) {
    CMacroStep* step = ItemStep(item);
    if (!step)
        return nullptr;
    m_dragStep = step;
    m_dragToken.resize(kTokenBytes);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(m_dragToken.data()),
                                          kTokenBytes / sizeof(quint32));
    auto* data = new QMimeData;
    data->setData(StepMimeType(), m_dragToken);
    return data;
}

void CEditMacroDialog::EndStepDrag() {
    m_dragStep = nullptr;
    m_dragToken.clear();
}

// The test of m_dragStep comes first for a reason: between drags the token is empty and would
// equal empty data of the same format.
bool CEditMacroDialog::CanDropOn(const QMimeData* data, const QTreeWidgetItem* target) const {
    return m_dragStep && data && ItemStep(target) && data->hasFormat(StepMimeType()) &&
           data->data(StepMimeType()) == m_dragToken;
}

// False only when CanDropOn refuses. A drop that MoveStepBlock does not carry out still counts as
// taken, and the tree is then not refilled.
bool CEditMacroDialog::DropStep(const QMimeData* data, const QTreeWidgetItem* target) {
    if (!CanDropOn(data, target))
        return false;
    CMacroStep* dragged = m_dragStep;
    if (MoveStepBlock(m_macro, dragged, ItemStep(target)))
        Refill();
    return true;
}

// False does not mean an unchanged macro: steps grouped, moved or deleted, and rows saved on the
// way, stay changed.
bool EditMacro(QWidget* parent, CMacro& macro, const CMacroCollection& collection,
               std::function<void()> help, const CMacro* recording) {
    CEditMacroDialog dialog(parent, macro, collection, std::move(help), recording);
    return dialog.exec() == QDialog::Accepted;
}
