/*
 * Turns a macro's flat list of steps into a nested tree and links steps and items both ways.
 * FillTree walks the list and passes one `parent` through the calls of InsertIntoTree, which moves
 * it down or up by the kind of each step. An item keeps its step's address, image number and state
 * as data in column 0, and its icon is made from the last two, so SetStepState stores the new
 * state and then sets the icon again. The addresses are bare pointers: an item does not keep its
 * step alive.
 */
#include "shell/dialogs/macro_tree.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

constexpr int kStepRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;
// Not set when an item is created: missing data reads as 0, which is kStepStateNone.
constexpr int kStateRole = Qt::UserRole + 2;
constexpr int kImageSize = 16;

QPixmap StepImage(const QWidget* tree, int image) {
    QStyle::StandardPixmap pixmap = QStyle::SP_FileIcon;
    if (image == kMacroImageServer)
        pixmap = QStyle::SP_DriveNetIcon;
    else if (image == kMacroImageGroup)
        pixmap = QStyle::SP_DirIcon;
    return tree->style()->standardIcon(pixmap).pixmap(kImageSize, kImageSize);
}

// A tick, a cross or a dot drawn in a small disc at the image's lower right.
void DrawState(QPixmap& pixmap, int state) {
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The numbers fit a 16-pixel image: the disc ends at 15.5 and half of its 1-pixel outline
    // reaches 16. Changing kImageSize means changing the coordinates in this function too.
    const QRectF disc(6.5, 6.5, 9, 9);
    // A state other than succeeded or failed is drawn as running: blue, with a dot.
    const QColor fill = state == kStepStateSucceeded ? QColor(0, 128, 0)
                        : state == kStepStateFailed  ? QColor(192, 0, 0)
                                                     : QColor(0, 64, 192);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(fill);
    painter.drawEllipse(disc);
    painter.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (state == kStepStateSucceeded) {
        QPainterPath tick;
        tick.moveTo(8.8, 11.0);
        tick.lineTo(10.5, 12.8);
        tick.lineTo(13.4, 9.0);
        painter.drawPath(tick);
    } else if (state == kStepStateFailed) {
        painter.drawLine(QPointF(9.2, 9.2), QPointF(12.8, 12.8));
        painter.drawLine(QPointF(12.8, 9.2), QPointF(9.2, 12.8));
    } else {
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPointF(11.0, 11.0), 1.5, 1.5);
    }
}

// Each image and state is drawn once per tree: a run sets a step's state several times, and the
// theme's icon is read and decoded each time it is asked for.
QIcon StepIcon(QTreeWidget* tree, int image, int state) {
    // The icons are kept as a property of the widget, so they survive tree->clear(). The key joins
    // image and state: a failed group is "1/2".
    static const char* const kCache = "ostrelloStepIcons";
    QVariantMap icons = tree->property(kCache).toMap();
    const QString key = QString::number(image) + QLatin1Char('/') + QString::number(state);
    if (const auto it = icons.constFind(key); it != icons.constEnd())
        return it->value<QIcon>();
    QPixmap pixmap = StepImage(tree, image);
    if (state != kStepStateNone)
        DrawState(pixmap, state);
    const QIcon icon(pixmap);
    icons.insert(key, QVariant::fromValue(icon));
    tree->setProperty(kCache, icons);
    return icon;
}

void SetItemIcon(QTreeWidgetItem* item) {
    QTreeWidget* tree = item->treeWidget();
    // Outside a tree there is no style to take an icon from; the state stays stored in the item
    // all the same.
    if (!tree)
        return;
    item->setIcon(0, StepIcon(tree, item->data(0, kImageRole).toInt(), StepStateOf(item)));
}

QTreeWidgetItem* NewItem(QTreeWidget* tree, QTreeWidgetItem* parent, CMacroStep& step, int image) {
    auto* item = new QTreeWidgetItem;
    item->setText(0, QString::fromStdString(step.GetDisplayText()));
    item->setData(0, kStepRole, QVariant::fromValue(reinterpret_cast<quintptr>(&step)));
    item->setData(0, kImageRole, image);
    if (parent) {
        parent->addChild(item);
        parent->setExpanded(true);
    } else {
        tree->addTopLevelItem(item);
    }
    // Has to follow the insertion, because SetItemIcon does nothing for an item that is not yet in
    // a tree.
    SetItemIcon(item);
    step.SetTreeItem(reinterpret_cast<HTREEITEM>(item));
    return item;
}

} // namespace

// For server, group, action, group end, action, the first action lands under the group; the end
// moves `parent` back to the server, and the second action lands there.
void InsertIntoTree(QTreeWidget* tree, CMacroStep& step, QTreeWidgetItem*& parent) {
    switch (step.GetStepKind()) {
    case STEP_KIND_END_GROUP:
        step.SetTreeItem(0);
        // An end without an open group is harmless to the walk: a null parent stays null, and a
        // top-level item's parent is null.
        if (parent)
            parent = parent->parent();
        break;
    case STEP_KIND_START_SERVER:
        // A server start goes to the top level even when groups before it were left open.
        parent = NewItem(tree, nullptr, step, kMacroImageServer);
        break;
    case STEP_KIND_START_GROUP:
        parent = NewItem(tree, parent, step, kMacroImageGroup);
        break;
    case STEP_KIND_ACTION:
        NewItem(tree, parent, step, kMacroImageStep);
        break;
    }
}

void FillTree(QTreeWidget* tree, const CMacro& macro) {
    // Both steps must be read before clear(), which deletes the items. The steps may already be
    // gone from the macro, so up to the check below their addresses are only compared, not
    // followed.
    const QTreeWidgetItem* current = tree->currentItem();
    const CMacroStep* selected = ItemStep(current);
    const CMacroStep* below = current ? ItemStep(tree->itemBelow(current)) : nullptr;

    tree->clear();
    QTreeWidgetItem* parent = nullptr;
    for (const auto& step : macro.Steps())
        InsertIntoTree(tree, *step, parent);

    // Only steps still in the macro are looked for: a deleted step's address means nothing.
    const auto present = [&macro](const CMacroStep* step) {
        return step && macro.IndexOf(step) < macro.Steps().size();
    };
    // If neither step is left, `again` is null, FindStepItem returns null and nothing is selected.
    const CMacroStep* again = present(selected) ? selected : present(below) ? below : nullptr;
    if (QTreeWidgetItem* item = FindStepItem(tree, again))
        tree->setCurrentItem(item);
}

CMacroStep* ItemStep(const QTreeWidgetItem* item) {
    if (!item)
        return nullptr;
    return reinterpret_cast<CMacroStep*>(item->data(0, kStepRole).value<quintptr>());
}

QTreeWidgetItem* FindStepItem(const QTreeWidget* tree, const CMacroStep* step) {
    if (!step)
        return nullptr;
    // Visits the items of all levels. The iterator accepts only a non-const tree, hence the cast;
    // nothing is changed through it.
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it; ++it)
        if (ItemStep(*it) == step)
            return *it;
    return nullptr;
}

// Null is accepted, so a result of FindStepItem can be passed in unchecked.
void SetStepState(QTreeWidgetItem* item, int state) {
    if (!item)
        return;
    item->setData(0, kStateRole, state);
    SetItemIcon(item);
}

int StepStateOf(const QTreeWidgetItem* item) {
    return item ? item->data(0, kStateRole).toInt() : kStepStateNone;
}
