#include "shell/views/file_mark_delegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include "shell/views/file_list_model.h"

void CFileMarkDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    if (index.column() != CFileListModel::kName)
        return;
    const int marks = index.data(CFileListModel::MarksRole).toInt();
    if (marks == 0)
        return;
    // The option passed in lacks the row's own icon and text; the copy is filled from the index so
    // that the style can work out where the icon lies.
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    const QStyle* style = item.widget ? item.widget->style() : QApplication::style();
    const QRect icon = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &item, item.widget);
    painter->save();
    PaintMarks(*painter, icon, marks);
    painter->restore();
}

void CFileMarkDelegate::PaintMarks(QPainter& painter, const QRect& icon, int marks) {
    if (icon.isEmpty())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    // Half the icon's height but at least 6 pixels: a 16-pixel icon gets 8, a 10-pixel one gets 6
    // rather than 5.
    const int size = std::max(6, icon.height() / 2);
    if (marks & CFileListModel::kTagged) {
        // A pennant in the top-left corner.
        const QPointF top = icon.topLeft();
        QPainterPath flag;
        flag.moveTo(top);
        flag.lineTo(top + QPointF(size, size / 3.0));
        flag.lineTo(top + QPointF(0, size * 2 / 3.0));
        flag.closeSubpath();
        painter.setPen(QPen(QColor(120, 0, 0), 1));
        painter.setBrush(QColor(220, 30, 30));
        painter.drawPath(flag);
    }
    if (marks & (CFileListModel::kLocalCopy | CFileListModel::kOutOfDate)) {
        // If both copy bits are set, the dot is green.
        const bool current = marks & CFileListModel::kLocalCopy;
        // QRect::right() is the last pixel inside: for a 16-pixel icon at 0 the dot runs from 15 -
        // 8 + 1 = 8 to 15, which keeps its outline within the icon.
        const QRectF dot(icon.right() - size + 1, icon.bottom() - size + 1, size - 1, size - 1);
        painter.setPen(QPen(current ? QColor(0, 90, 0) : QColor(120, 70, 0), 1));
        painter.setBrush(current ? QColor(40, 170, 60) : QColor(240, 160, 20));
        painter.drawEllipse(dot);
    }
}

void CFileMarkDelegate::initStyleOption(QStyleOptionViewItem* option,
                                        const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const auto* list = qobject_cast<const QListView*>(option->widget);
    if (list && list->viewMode() == QListView::IconMode)
        option->displayAlignment = Qt::AlignHCenter | Qt::AlignTop;
}

QSize CFileMarkDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    const auto* list = qobject_cast<const QListView*>(option.widget);
    if (list && list->wordWrap() && list->gridSize().isValid())
        return list->gridSize() - QSize(2, 2);
    return QStyledItemDelegate::sizeHint(option, index);
}

QWidget* CFileMarkDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (editor != nullptr) {
        m_editors.insert(editor);
        emit editingStarted();
    }
    return editor;
}

void CFileMarkDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    m_editors.remove(editor);
    QStyledItemDelegate::destroyEditor(editor, index);
    emit editingEnded();
}

void CFileMarkDelegate::CancelEdits() const {
    // The view closes an editor on this signal; RevertModelCache leaves the name as it was.
    const QSet<QWidget*> open = m_editors;
    // Loops over the copy because closing an editor can lead back to destroyEditor, which removes
    // it from m_editors.
    for (QWidget* editor : open)
        emit const_cast<CFileMarkDelegate*>(this)->closeEditor(
            editor, QAbstractItemDelegate::RevertModelCache);
}

QString CFileMarkDelegate::CutText(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    // Names that wrap under their icons are laid out in lines, not cut on one.
    if (item.text.isEmpty() || item.features.testFlag(QStyleOptionViewItem::WrapText))
        return {};
    const QStyle* style = item.widget ? item.widget->style() : QApplication::style();
    const QRect room = style->subElementRect(QStyle::SE_ItemViewItemText, &item, item.widget);
    // The style keeps this much free on each side of a cell's text.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, item.widget) + 1;
    const bool fits = !item.text.contains(QChar::LineSeparator) &&
                      item.fontMetrics.horizontalAdvance(item.text) + 2 * margin <= room.width();
    return fits ? QString() : item.text;
}

bool CFileMarkDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                  const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event == nullptr || view == nullptr || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString text = CutText(option, index);
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPos(), text, view->viewport(), view->visualRect(index));
    return true;
}
