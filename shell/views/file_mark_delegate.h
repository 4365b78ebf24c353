#pragma once

#include <QSet>
#include <QStyledItemDelegate>

// Draws a file row as usual, then its marks over the corners of its icon: a red flag for a
// tagged file, a green dot for a local copy, an amber dot for an out-of-date copy.
class CFileMarkDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // In a grid of wrapping names an item fills its cell, so that a name wraps across the whole
    // cell's width instead of the icon's.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

    // A text cut short in its cell (a long description in a narrow column) shows whole in a
    // tool tip; a text that fits shows none.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    // The text of a cell when the cell cuts it short, else an empty text.
    QString CutText(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    // Closes every editor this delegate has open without committing its text.
    void CancelEdits() const;

    // Draws the marks `marks` (CFileListModel::Mark bits) over an icon drawn in `icon`.
    static void PaintMarks(QPainter& painter, const QRect& icon, int marks);

protected:
    // Names under large icons start right below the icon, however many lines they take.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

signals:
    // An in-place edit of a name begins, or its editor goes.
    void editingStarted() const;
    void editingEnded() const;

private:
    mutable QSet<QWidget*> m_editors;
};
