#include "shell/views/navlo_view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QTimer>

#include "common/command_ids.h"
#include "common/name_text.h"
#include "common/string_table.h"
#include "document/navlo_doc.h"
#include "shell/views/view_drop_target.h"
#include "shell/views/view_menu.h"
#include "sitemap/ftp_folder_base.h"
#include "sitemap/ftp_server.h"

namespace {

// The document does not look at who asks; the number only tells a reader of a trace.
constexpr int kTreeSender = 1;

} // namespace

CnavloView::CnavloView(CnavloDoc& doc, CViewCallbacks callbacks, QWidget* parent)
    : QTreeWidget(parent), m_doc(doc), m_callbacks(std::move(callbacks)), m_tree(*this) {
    setObjectName(QStringLiteral("folderTree"));
    setColumnCount(1);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    connect(this, &QTreeWidget::itemExpanded, this, &CnavloView::OnItemExpanded);
    m_keyTimer = new QTimer(this);
    m_keyTimer->setSingleShot(true);
    m_keyTimer->setInterval(kKeyboardRestMs);
    connect(m_keyTimer, &QTimer::timeout, this, &CnavloView::OnKeysRested);
    // Local files dropped on a folder are sent into it; an address dropped connects to it.
    (new CViewDropTarget(m_doc, m_callbacks.frameCommand, this, this))->Watch(viewport());
}

CnavloView::~CnavloView() {
    // The site map must not draw into a control that is gone.
    const CFTP_Server* server = m_doc.GetServer();
    if (server == nullptr || server->GetTree() == &m_tree)
        m_doc.ShowSiteMapIn(nullptr);
}

CFTP_FolderBase* CnavloView::FolderOf(HTREEITEM item) const {
    CFTP_Node* node = m_tree.DataOf(item);
    return node && node->IsFolder() ? static_cast<CFTP_FolderBase*>(node) : nullptr;
}

HTREEITEM CnavloView::SelectedItem() const {
    return m_tree.HandleOf(currentItem());
}

void CnavloView::SelectItem(HTREEITEM item) {
    m_keyTimer->stop(); // the document chose: a selection moved by keys is not shown after it
    if (QTreeWidgetItem* shown = m_tree.ItemOf(item)) {
        setCurrentItem(shown);
        scrollToItem(shown);
    }
}

bool CnavloView::Idle() const {
    return m_doc.IsCommsIdle();
}

bool CnavloView::Recording() const {
    return m_callbacks.isRecording && m_callbacks.isRecording();
}

bool CnavloView::IsActive() const {
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == this || isAncestorOf(focus));
}

// --- Update hints -----------------------------------------------------------------------------

void CnavloView::OnUpdate(int hint, CFTP_Node* object) {
    CFTP_FolderBase* folder =
        object && object->IsFolder() ? static_cast<CFTP_FolderBase*>(object) : nullptr;
    switch (hint) {
    case HINT_CURRENT_FOLDER:
        if (folder)
            ShowCurrentFolder(folder);
        return;
    case HINT_RESTORE_LABEL:
        if (folder)
            RestoreLabel(folder);
        return;
    case HINT_FOLDER_ADDED:
    case HINT_FILE_ADDED:
    case HINT_SHOW_FOLDER:
    case HINT_SHOW_FOUND:
    case HINT_REDRAW_FILES:
    case HINT_LOCAL_COPY:
    case HINT_FILE_REMOVED:
        return;
    default: {
        CancelEdits(); // their items go with the old site map
        m_pendingNewFolder = 0;
        // A site map the document has put in this tree already is not drawn a second time.
        const CFTP_Server* server = m_doc.GetServer();
        if (server == nullptr || server->GetTree() != &m_tree)
            m_doc.ShowSiteMapIn(&m_tree);
        if (CFTP_FolderBase* current = m_doc.GetCurrentFolder())
            SelectItem(current->GetTreeItem());
        return;
    }
    }
}

void CnavloView::ShowCurrentFolder(CFTP_FolderBase* folder) {
    // A folder reached through a link's copy of it keeps that item selected.
    const HTREEITEM selected = SelectedItem();
    const HTREEITEM item =
        selected != 0 && m_tree.DataOf(selected) == folder ? selected : folder->GetTreeItem();
    SelectItem(item);
    m_tree.Expand(item);
}

void CnavloView::RestoreLabel(CFTP_FolderBase* folder) {
    std::string name;
    folder->GetName(name);
    if (folder->GetParent() == nullptr)
        return; // the server's item shows its address, which no rename touches
    m_tree.SetItemText(folder->GetTreeItem(), name);
    for (HTREEITEM extra : folder->GetExtraTreeItems())
        m_tree.SetItemText(extra, name);
}

// --- Mouse and keyboard -----------------------------------------------------------------------

void CnavloView::mousePressEvent(QMouseEvent* event) {
    // A right click shows the menu of the item under the pointer; it does not select, so that
    // no folder is listed for it.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    // A selection moved by keys and not shown yet: the click starts from where they began.
    HTREEITEM before = m_keyTimer->isActive() ? m_keysFrom : SelectedItem();
    m_keyTimer->stop();
    QTreeWidget::mousePressEvent(event);
    const HTREEITEM after = SelectedItem();
    if (event->button() == Qt::LeftButton && after != 0 && after != before) {
        // After the press is over: the document may ask a question in a dialog of its own.
        QTimer::singleShot(0, this, [this, before, after] { OnSelectedByUser(before, after); });
    }
}

void CnavloView::OnSelectedByUser(HTREEITEM previous, HTREEITEM item) {
    CFTP_FolderBase* folder = FolderOf(item);
    if (folder == nullptr || SelectedItem() != item)
        return;
    if (m_doc.SelectFolder(kTreeSender, folder, item, false))
        m_tree.Expand(item);
    else
        SelectItem(previous);
}

void CnavloView::OnKeysRested() {
    const HTREEITEM item = SelectedItem();
    if (item != 0 && item != m_keysFrom)
        OnSelectedByUser(m_keysFrom, item);
}

void CnavloView::OnItemExpanded(QTreeWidgetItem* shown) {
    if (m_tree.IsExpanding())
        return; // the site map opened it and has filled it already
    const HTREEITEM item = m_tree.HandleOf(shown);
    CFTP_FolderBase* folder = FolderOf(item);
    // A link shows its target's folders, and a copy of a folder its own, once opened.
    if (folder && (folder->GetType() == NODE_FOLDER_LINK || folder->GetTreeItem() != item))
        folder->GetDaysSinceRefresh(item);
}

void CnavloView::keyPressEvent(QKeyEvent* event) {
    const bool editing = state() == QAbstractItemView::EditingState;
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier && !editing) {
        HandleCommand(Cmd::kDelete);
        event->accept();
        return;
    }
    const HTREEITEM selected = SelectedItem();
    const HTREEITEM before = m_keyTimer->isActive() ? m_keysFrom : selected;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !editing) {
        // Enter opens the selected folder at once.
        m_keyTimer->stop();
        const HTREEITEM item = SelectedItem();
        if (item != 0 && item != before)
            OnSelectedByUser(before, item);
        else if (item != 0)
            m_tree.Expand(item);
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
    // Keys that move the selection show its folder once they rest, so that going past folders
    // does not list each of them.
    const HTREEITEM after = SelectedItem();
    if (!editing && after != 0 && after != selected) {
        m_keysFrom = before;
        m_keyTimer->start();
    }
}

// --- Commands ---------------------------------------------------------------------------------

std::optional<bool> CnavloView::CommandState(unsigned id) const {
    const bool folderSelected = SelectedFolder() != nullptr;
    switch (id) {
    case Cmd::kRefresh:
        return Idle() && folderSelected;
    case Cmd::kRefreshSubfolders:
        return Idle() && folderSelected && static_cast<bool>(m_callbacks.askRefreshDepth);
    case Cmd::kRetrieveFolder:
        return Idle() && folderSelected && m_doc.GetServer() != nullptr &&
               (m_doc.TransferQueue() == nullptr || m_doc.TransferQueue()->Idle());
    case Cmd::kNewFolder:
        return Idle() && folderSelected && !Recording() &&
               m_tree.ItemOf(m_pendingNewFolder) == nullptr;
    case Cmd::kDeleteFolder:
        return Idle() && folderSelected && !Recording();
    case Cmd::kDelete:
        if (!IsActive())
            return std::nullopt;
        return true;
    case Cmd::kFolderProperties:
        return Idle() && folderSelected && static_cast<bool>(m_callbacks.showProperties);
    case Cmd::kServerProperties:
        return Idle() && m_doc.GetServer() && static_cast<bool>(m_callbacks.showProperties);
    default:
        return std::nullopt;
    }
}

bool CnavloView::HandleCommand(unsigned id) {
    if (CommandState(id) != std::optional<bool>(true))
        return false;
    CancelEdits();
    const HTREEITEM item = TargetItem();
    CFTP_FolderBase* folder = FolderOf(item);
    auto showInOtherView = [&](CFTP_FolderBase* shown) {
        if (m_callbacks.updateOtherView)
            m_callbacks.updateOtherView(HINT_CURRENT_FOLDER, shown);
    };
    switch (id) {
    case Cmd::kRefresh:
        m_doc.RefreshFolder(folder, item);
        showInOtherView(folder);
        return true;
    case Cmd::kRefreshSubfolders: {
        int depth = 1;
        if (m_callbacks.askRefreshDepth(depth)) {
            m_doc.RefreshSubfolders(folder, item, depth);
            showInOtherView(folder);
        }
        return true;
    }
    case Cmd::kRetrieveFolder:
        m_doc.RetrieveFolder(folder);
        return true;
    case Cmd::kNewFolder:
        BeginNewFolder();
        return true;
    case Cmd::kDeleteFolder:
    case Cmd::kDelete:
        m_doc.AskAndDeleteFolder(folder);
        return true;
    case Cmd::kFolderProperties:
        ShowProperties(folder);
        return true;
    case Cmd::kServerProperties:
        ShowProperties(m_doc.GetServer());
        return true;
    default:
        return false;
    }
}

void CnavloView::ShowProperties(CFTP_Node* object) {
    if (object == nullptr)
        return;
    std::string description = object->GetDescription();
    if (m_callbacks.showProperties(object, description) &&
        description != object->GetDescription()) {
        object->SetDescription(description);
        m_doc.SetModifiedFlag();
    }
}

void CnavloView::RunFrameCommand(unsigned id) {
    if (m_callbacks.frameCommand)
        m_callbacks.frameCommand(id);
}

bool CnavloView::FrameCommandEnabled(unsigned id) const {
    if (!m_callbacks.frameCommand)
        return false;
    return m_callbacks.frameCommandEnabled ? m_callbacks.frameCommandEnabled(id)
                                           : m_doc.IsCommandEnabled(id);
}

QMenu* CnavloView::CreateContextMenu() {
    return CreateContextMenu(SelectedItem());
}

QMenu* CnavloView::CreateContextMenu(HTREEITEM item) {
    if (m_doc.GetServer() == nullptr)
        return nullptr;
    const QScopedValueRollback<HTREEITEM> target(m_menuItem, item);
    auto* menu = new QMenu(this);
    auto add = [&](unsigned id, unsigned text) {
        AddCommand(*menu, id, text, CommandState(id).value_or(false), [this, id, item] {
            // The item may have gone while the menu was open (a new site map).
            if (m_tree.ItemOf(item) == nullptr)
                return;
            const QScopedValueRollback<HTREEITEM> target(m_menuItem, item);
            HandleCommand(id);
        });
    };
    auto addFrame = [&](unsigned id, unsigned text) {
        AddCommand(*menu, id, text, FrameCommandEnabled(id), [this, id] { RunFrameCommand(id); });
    };
    add(Cmd::kRefresh, IDS_VIEW_MENU_REFRESH);
    if (item != 0 && m_tree.GetParentItem(item) != 0)
        add(Cmd::kRetrieveFolder, IDS_VIEW_MENU_RETRIEVE_FOLDER);
    menu->addSeparator();
    if (item != 0 && m_tree.GetParentItem(item) != 0) {
        add(Cmd::kFolderProperties, IDS_VIEW_MENU_PROPERTIES);
        return menu;
    }
    addFrame(Cmd::kOpen, IDS_VIEW_MENU_OPEN);
    addFrame(Cmd::kSave, IDS_VIEW_MENU_SAVE);
    addFrame(Cmd::kSaveAs, IDS_VIEW_MENU_SAVE_AS);
    menu->addSeparator();
    add(Cmd::kServerProperties, IDS_VIEW_MENU_PROPERTIES);
    return menu;
}

void CnavloView::contextMenuEvent(QContextMenuEvent* event) {
    // By the mouse, the item under the pointer; by the keyboard, the selected one.
    QTreeWidgetItem* pointed =
        event->reason() == QContextMenuEvent::Mouse ? itemAt(event->pos()) : nullptr;
    QMenu* menu = pointed ? CreateContextMenu(m_tree.HandleOf(pointed)) : CreateContextMenu();
    if (menu == nullptr)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

// --- New folders and in-place edits -----------------------------------------------------------

void CnavloView::BeginNewFolder() {
    const HTREEITEM parent = SelectedItem();
    if (FolderOf(parent) == nullptr)
        return;
    TreeItemData data;
    data.text = std::string(LoadString(IDS_NEW_FOLDER_NAME));
    data.image = TreeImage::kFolderNew;
    data.selectedImage = TreeImage::kFolderNewSelected;
    const HTREEITEM item = m_tree.InsertItem(parent, data);
    if (item == 0)
        return;
    m_pendingNewFolder = item;
    m_tree.Expand(parent);
    QTreeWidgetItem* shown = m_tree.ItemOf(item);
    scrollToItem(shown);
    editItem(shown, 0);
}

bool CnavloView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    if (!QTreeWidget::edit(index, trigger, event))
        return false;
    // The editor is tied to its own item: what it commits never goes to another one.
    if (QWidget* editor = indexWidget(index); editor && !m_edits.count(editor)) {
        m_edits[editor] = OpenEdit{m_tree.HandleOf(itemFromIndex(index)), std::nullopt};
        if (m_callbacks.labelEditing)
            m_callbacks.labelEditing(true);
    }
    return true;
}

void CnavloView::commitData(QWidget* editor) {
    // The text is taken here and applied when the editor has closed; the item keeps its label
    // until then, and for good when the edit is refused.
    auto open = m_edits.find(editor);
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && open != m_edits.end())
        open->second.text = line->text().toStdString();
}

void CnavloView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    QTreeWidget::closeEditor(editor, hint);
    auto open = m_edits.find(editor);
    if (open == m_edits.end())
        return;
    const OpenEdit ended = std::move(open->second);
    m_edits.erase(open);
    if (m_edits.empty() && m_callbacks.labelEditing)
        m_callbacks.labelEditing(false);
    EndLabelEdit(ended.item, ended.text);
}

void CnavloView::CancelEdits() {
    while (!m_edits.empty())
        closeEditor(m_edits.begin()->first, QAbstractItemDelegate::RevertModelCache);
}

void CnavloView::EndLabelEdit(HTREEITEM item, const std::optional<std::string>& text) {
    const bool pending = item == m_pendingNewFolder;
    if (pending)
        m_pendingNewFolder = 0;
    if (m_tree.ItemOf(item) == nullptr)
        return;
    const bool accepted = text && !text->empty() && !Recording();
    if (pending) {
        CFTP_FolderBase* parent = FolderOf(m_tree.GetParentItem(item));
        CFTP_FolderBase* made = accepted && parent ? parent->AddFolder(*text, item) : nullptr;
        if (made == nullptr) {
            m_tree.DeleteItem(item); // no name, or the name is taken
            return;
        }
        m_tree.SetItemData(item, made);
        m_tree.SetItemText(item, *text);
        m_doc.MakeFolder(made);
        return;
    }
    CFTP_FolderBase* folder = FolderOf(item);
    // The server keeps its name: its item shows the address.
    if (!accepted || folder == nullptr || folder->GetParent() == nullptr)
        return;
    // In the name's own encoding: an unchanged Latin-1 name must not become a rename to UTF-8.
    const std::string name = NameFromDisplay(*text, folder->Name());
    // Every item of the folder shows the new name; a refused rename puts them back (hint 7).
    m_tree.SetItemText(item, name);
    m_tree.SetItemText(folder->GetTreeItem(), name);
    for (HTREEITEM extra : folder->GetExtraTreeItems())
        m_tree.SetItemText(extra, name);
    if (name != folder->Name())
        m_doc.RenameObject(folder, name);
}
