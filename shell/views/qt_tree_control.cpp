/*
 * Gives out numeric handles for the items of a QTreeWidget and keeps what belongs to each in
 * m_entries. The widget item stores its handle in a data role, so ItemOf and HandleOf can go
 * either way between the two. Siblings stay sorted by CompareNoCase: InsertItem finds the place by
 * binary search, and SetItemText moves an item whose new text breaks the order. Handle 0 means the
 * root when passed as a parent, and no item when returned.
 */
#include "shell/views/qt_tree_control.h"

#include <QTreeWidget>

#include "common/name_text.h"
#include "shell/views/tree_images.h"
#include "sitemap/ftp_folder_base.h"
#include "sitemap/name_compare.h"

namespace {

constexpr int kHandleRole = Qt::UserRole + 1;
constexpr std::size_t kMaxText = 256;

// Item texts are names as the server sent them: shown as UTF-8 when they are, else Latin-1.
QString ToQt(const std::string& text) {
    return QString::fromStdString(NameForDisplay(text));
}

// At most kMaxText bytes, never ending inside a UTF-8 sequence.
std::string Limited(const std::string& text) {
    if (text.size() <= kMaxText)
        return text;
    // text[end] is the first byte cut off. If it continues a character, end moves back to that
    // character's first byte: a three-byte character at bytes 255 to 257 is dropped whole, leaving
    // 255 bytes.
    std::size_t end = kMaxText;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

} // namespace

CQtTreeControl::CQtTreeControl(QTreeWidget& widget) : m_widget(widget) {}

void CQtTreeControl::DeleteAllItems() {
    // Entries go first, so code that runs from the widget's signals while it is being cleared gets
    // 0 from HandleOf and no dead item.
    m_entries.clear();
    m_widget.clear();
}

// Binary search for the place after the last sibling that sorts no later than text, so equal names
// keep their order of arrival. Among A, B, B, D a new B goes to index 3. The children must already
// be sorted.
int CQtTreeControl::InsertPosition(const QTreeWidgetItem* parent, const std::string& text) const {
    int low = 0, high = parent->childCount();
    while (low < high) {
        const int middle = (low + high) / 2;
        auto it = m_entries.find(HandleOf(parent->child(middle)));
        const std::string& other = it == m_entries.end() ? std::string() : it->second.text;
        if (CompareNoCase(other, text) <= 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

HTREEITEM CQtTreeControl::InsertItem(HTREEITEM parent, const TreeItemData& item) {
    QTreeWidgetItem* parentItem = m_widget.invisibleRootItem();
    if (parent != 0) {
        parentItem = ItemOf(parent);
        // An unknown parent handle inserts nothing and returns 0, so the item never lands at the
        // root by mistake.
        if (parentItem == nullptr)
            return 0;
    }
    // Numbers only count up, even past DeleteAllItems, so the handle of a deleted item does not
    // come to mean a newer one.
    const HTREEITEM handle = m_next++;
    auto* made = new QTreeWidgetItem();
    made->setText(0, ToQt(item.text));
    made->setIcon(0, Icon(item.image, item.selectedImage));
    made->setData(0, kHandleRole, QVariant::fromValue<qulonglong>(handle));
    made->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
    // A link shows its target's folders only when opened, and a copy of a folder under a link
    // gets its children the same way: both need the button before they have children.
    if (item.data && item.data->IsFolder()) {
        auto* folder = static_cast<CFTP_FolderBase*>(item.data);
        if (folder->GetType() == NODE_FOLDER_LINK ||
            (folder->GetTreeItem() != 0 && folder->GetFolderCount() > 0))
            made->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
    // The place is found with the full text, not the displayed form, since m_entries holds the
    // full text of the siblings.
    parentItem->insertChild(InsertPosition(parentItem, item.text), made);
    m_entries.emplace(handle, Entry{made, item.text, item.image, item.selectedImage, item.data});
    return handle;
}

// Removes the entries of the whole subtree, children first. It reads the items, so it must run
// before they are deleted.
void CQtTreeControl::Forget(QTreeWidgetItem* item) {
    for (int i = 0; i < item->childCount(); ++i)
        Forget(item->child(i));
    m_entries.erase(HandleOf(item));
}

void CQtTreeControl::DeleteItem(HTREEITEM item) {
    QTreeWidgetItem* gone = ItemOf(item);
    if (gone == nullptr)
        return;
    Forget(gone);
    delete gone; // takes its children and leaves its parent
}

bool CQtTreeControl::GetItem(HTREEITEM item, TreeItemData& out) const {
    auto it = m_entries.find(item);
    if (it == m_entries.end())
        return false;
    // Callers get at most kMaxText bytes, while the entry keeps the full text for sorting.
    out.text = Limited(it->second.text);
    out.image = it->second.image;
    out.selectedImage = it->second.selectedImage;
    out.data = it->second.data;
    return true;
}

void CQtTreeControl::SetItemImages(HTREEITEM item, int image, int selectedImage) {
    auto it = m_entries.find(item);
    if (it == m_entries.end())
        return;
    it->second.image = image;
    it->second.selectedImage = selectedImage;
    it->second.item->setIcon(0, Icon(image, selectedImage));
}

// Changes the text in place when the item still fits between its neighbours, and otherwise moves
// it. Renaming B to C in A, B, D needs no move; renaming it to E does.
void CQtTreeControl::SetItemText(HTREEITEM item, const std::string& text) {
    auto it = m_entries.find(item);
    if (it == m_entries.end())
        return;
    Entry& entry = it->second;
    entry.text = text;
    entry.item->setText(0, ToQt(text));
    // A top-level item has no parent() in Qt, although it is a child of the invisible root.
    QTreeWidgetItem* parent =
        entry.item->parent() ? entry.item->parent() : m_widget.invisibleRootItem();
    const int index = parent->indexOfChild(entry.item);
    auto textAt = [&](int i) -> const std::string& {
        return m_entries.at(HandleOf(parent->child(i))).text;
    };
    // Equal neighbours count as in order, in line with InsertPosition. The index checks come first
    // and keep textAt off the ends.
    const bool inOrder =
        (index == 0 || CompareNoCase(textAt(index - 1), text) <= 0) &&
        (index + 1 == parent->childCount() || CompareNoCase(text, textAt(index + 1)) <= 0);
    if (inOrder)
        return;
    // Taking an item out forgets its view state: carry it over.
    const bool expanded = entry.item->isExpanded();
    const bool current = m_widget.currentItem() == entry.item;
    const bool selected = entry.item->isSelected();
    parent->takeChild(index);
    // The item is out of the parent at this point, so the search runs over sorted siblings only.
    parent->insertChild(InsertPosition(parent, text), entry.item);
    entry.item->setExpanded(expanded);
    if (current)
        m_widget.setCurrentItem(entry.item);
    // Comes last because making an item current can also select it.
    entry.item->setSelected(selected);
}

HTREEITEM CQtTreeControl::GetChildItem(HTREEITEM item) const {
    const QTreeWidgetItem* parent = item == 0 ? m_widget.invisibleRootItem() : ItemOf(item);
    if (parent == nullptr || parent->childCount() == 0)
        return 0;
    return HandleOf(parent->child(0));
}

HTREEITEM CQtTreeControl::GetParentItem(HTREEITEM item) const {
    const QTreeWidgetItem* child = ItemOf(item);
    // A top-level item has a null parent, which HandleOf turns into 0.
    return child ? HandleOf(child->parent()) : 0;
}

void CQtTreeControl::Expand(HTREEITEM item) {
    QTreeWidgetItem* shown = ItemOf(item);
    if (shown == nullptr)
        return;
    // The widget signals the expansion during setExpanded, so the flag lets code that runs then
    // tell this call from a click by the user.
    m_expanding = true;
    shown->setExpanded(true);
    m_expanding = false;
}

HTREEITEM CQtTreeControl::HandleOf(const QTreeWidgetItem* item) const {
    if (item == nullptr)
        return 0;
    const HTREEITEM handle = item->data(0, kHandleRole).toULongLong();
    auto it = m_entries.find(handle);
    // The entry must point back to this very item; one that merely carries the same number, or has
    // been forgotten, yields 0.
    return it != m_entries.end() && it->second.item == item ? handle : 0;
}

QTreeWidgetItem* CQtTreeControl::ItemOf(HTREEITEM item) const {
    auto it = m_entries.find(item);
    return it == m_entries.end() ? nullptr : it->second.item;
}

CFTP_Node* CQtTreeControl::DataOf(HTREEITEM item) const {
    auto it = m_entries.find(item);
    return it == m_entries.end() ? nullptr : it->second.data;
}

void CQtTreeControl::SetItemData(HTREEITEM item, CFTP_Node* data) {
    if (auto it = m_entries.find(item); it != m_entries.end())
        it->second.data = data;
}

const QIcon& CQtTreeControl::Icon(int image, int selectedImage) {
    // Both numbers go into one key, which stays unique while selectedImage is within 0 to 15:
    // images 2 and 3 give 35. Each pair's icon is made once and reused.
    const int key = image * 16 + selectedImage;
    auto it = m_icons.find(key);
    if (it == m_icons.end())
        it = m_icons.insert(key, TreeItemIcon(image, selectedImage));
    return *it;
}
