/*
 * Routes work between two Qt views of one table model and the document. Menu, keyboard and frame
 * commands meet in HandleCommand, which asks CommandState whether the id may run, pairs the files
 * of the selected rows with their names and calls the document or the model. Document calls and
 * dialogs can let files disappear, so loops and dialog code look a file up again through Still
 * before using it. Changes come back through OnUpdate to the model, whose signals save and restore
 * the selection around a resync and start the delayed column fit. m_fitting separates widths set
 * here from those the user drags.
 */
#include "shell/views/navlov2.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QScopedValueRollback>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <unordered_set>

#include "common/command_ids.h"
#include "common/settings.h"
#include "common/string_table.h"
#include "document/navlo_doc.h"
#include "platform/profile.h"
#include "shell/views/file_list_drag.h"
#include "shell/views/file_list_model.h"
#include "shell/views/file_mark_delegate.h"
#include "shell/views/view_drop_target.h"
#include "shell/views/view_menu.h"
#include "sitemap/ftp_folder_base.h"

namespace {

constexpr char kColumnsSection[] = "Columns";

// The profile key of a column and its width in pixels when the profile is absent or holds no
// positive value. Loading and saving both read the key from here, so changing one makes widths
// already saved under the old key be ignored.
struct ColumnWidth {
    const char* key;
    int width;
};
// By column: Name, Size, Type, Description, Last Updated.
constexpr ColumnWidth kColumnWidths[CFileListModel::kColumnCount] = {
    {"name_cx", 120}, {"size_cx", 60}, {"type_cx", 120}, {"desc_cx", 200}, {"date_cx", 120}};

// The column each "Arrange Icons" command sorts by.
int SortColumnOf(unsigned id) {
    // Doubles as the test for "is this a sort command": callers check for >= 0, because column 0
    // is a real column and -1 is the only answer that means no.
    switch (id) {
    case Cmd::kSortByName:
        return CFileListModel::kName;
    case Cmd::kSortByType:
        return CFileListModel::kType;
    case Cmd::kSortBySize:
        return CFileListModel::kSize;
    case Cmd::kSortByDescription:
        return CFileListModel::kDescription;
    case Cmd::kSortByDate:
        return CFileListModel::kDate;
    default:
        return -1;
    }
}

std::optional<Cnavlov2::Mode> ModeOf(unsigned id) {
    // Like SortColumnOf, this also tells whether the id belongs to the group at all. Callers test
    // whether the optional holds a value, so LargeIcons counts as a match although its enum value
    // is 0.
    switch (id) {
    case Cmd::kLargeIcons:
        return Cnavlov2::Mode::LargeIcons;
    case Cmd::kSmallIcons:
        return Cnavlov2::Mode::SmallIcons;
    case Cmd::kList:
        return Cnavlov2::Mode::List;
    case Cmd::kDetails:
        return Cnavlov2::Mode::Details;
    default:
        return std::nullopt;
    }
}

// Restores the cursor however the sort ends.
class CWaitCursor {
public:
    CWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CWaitCursor() { QApplication::restoreOverrideCursor(); }
    // Override cursors form a stack in QApplication. A copy would pop twice for one push and take
    // away a cursor set by somebody else.
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};

} // namespace

Cnavlov2::Cnavlov2(CnavloDoc& doc, CViewCallbacks callbacks, QWidget* parent)
    : QWidget(parent), m_doc(doc), m_callbacks(std::move(callbacks)) {
    setObjectName(QStringLiteral("fileList"));
    m_model = new CFileListModel(m_doc, m_types, this);
    m_stack = new QStackedWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);

    const auto triggers = QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked;
    auto* details = new CDragSourceView<QTreeView>(m_stack);
    m_details = details;
    m_details->setModel(m_model);
    m_details->setRootIsDecorated(false);
    m_details->setItemsExpandable(false);
    m_details->setUniformRowHeights(true); // rows of one height: 100,000 of them lay out at once
    m_details->setAllColumnsShowFocus(true);
    m_details->header()->setSectionsClickable(true);
    m_details->header()->setSortIndicatorShown(true);
    // The tree view's own sorting stays off. A heading click goes to SortBy, the model orders the
    // rows, and the arrow merely mirrors what the model reports.
    m_details->header()->setSortIndicator(m_model->SortColumn(), m_model->SortOrder());
    // A stretched last section would be resized along with the window, and the sectionResized
    // handler below would take that for a drag by the user.
    m_details->header()->setStretchLastSection(false);
    // Fitting a column measures the rows in sight only: Qt's default of 1000 rows shapes the
    // text of 4,000 cells, which stalls the window after every batch of a large listing.
    m_details->header()->setResizeContentsPrecision(0);
    connect(m_details->header(), &QHeaderView::sectionClicked, this, &Cnavlov2::SortBy);

    auto* icons = new CDragSourceView<QListView>(m_stack);
    m_icons = icons;
    m_icons->setModel(m_model);
    // One selection for both: it stays as it was when the mode changes.
    QItemSelectionModel* own = m_icons->selectionModel();
    // Both setModel calls have to come before this, since setModel gives a view a fresh selection
    // model and would undo the sharing. The replaced one is not deleted by setSelectionModel,
    // hence the explicit delete.
    m_icons->setSelectionModel(m_details->selectionModel());
    delete own;
    m_icons->setUniformItemSizes(true);
    m_icons->setLayoutMode(QListView::Batched);
    m_icons->setMovement(QListView::Static);
    m_icons->setResizeMode(QListView::Adjust);
    m_icons->setWrapping(true);

    // Drags of the selected files out to the desktop, and of local files or addresses in.
    auto* drag = new CFileListDrag(m_doc, m_callbacks.isRecording, this);
    // The selection is read when the drag starts, not when the hook is installed, so the drag
    // carries the rows selected at that moment.
    details->onStartDrag = [this, drag] { drag->Start(m_details, SelectedFiles()); };
    icons->onStartDrag = [this, drag] { drag->Start(m_icons, SelectedFiles()); };
    auto* drop = new CViewDropTarget(m_doc, m_callbacks.frameCommand, nullptr, this);

    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(m_details), static_cast<QAbstractItemView*>(m_icons)}) {
        view->setDragEnabled(true);
        drop->Watch(view->viewport());
        // setItemDelegate does not take ownership. The view is made the delegate's parent so that
        // the two go together, and each view has its own, which CancelEdits relies on to reach
        // both.
        auto* delegate = new CFileMarkDelegate(view);
        view->setItemDelegate(delegate);
        connect(delegate, &CFileMarkDelegate::editingStarted, this, [this] {
            if (m_callbacks.labelEditing)
                m_callbacks.labelEditing(true);
        });
        connect(delegate, &CFileMarkDelegate::editingEnded, this, [this] {
            if (m_callbacks.labelEditing)
                m_callbacks.labelEditing(false);
        });
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setEditTriggers(triggers);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        // The filter sits on the views themselves, so eventFilter sees a key press before the
        // view's own key handling does.
        view->installEventFilter(this);
        connect(view, &QAbstractItemView::doubleClicked, this, &Cnavlov2::OnDoubleClicked);
        connect(view, &QWidget::customContextMenuRequested, this,
                [this, view](const QPoint& position) { ShowContextMenu(view, position); });
        m_stack->addWidget(view);
    }
    // These two work as a pair: the keys must be taken while the old rows still exist, and looked
    // up again once the new ones are in place.
    connect(m_model, &CFileListModel::aboutToResync, this, &Cnavlov2::KeepSelectionBeforeResync);
    connect(m_model, &CFileListModel::resynced, this, &Cnavlov2::RestoreSelectionAfterResync);
    m_fitTimer = new QTimer(this);
    m_fitTimer->setSingleShot(true);
    // Rows of a listing arrive in batches (CFileListModel shows them every 100 ms): one fit
    // once they have stopped coming, not one between every two.
    m_fitTimer->setInterval(300);
    connect(m_fitTimer, &QTimer::timeout, this, &Cnavlov2::FitColumns);
    // A reset covers a change of the whole table and rowsInserted covers batches. Both restart the
    // same timer, so a reset followed by batches ends in a single fit.
    connect(m_model, &QAbstractItemModel::modelReset, this, &Cnavlov2::ScheduleFitColumns);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &Cnavlov2::ScheduleFitColumns);
    // A resize that arrives while m_fitting is false is taken as the user's, and FitColumns then
    // leaves that column alone for the life of this view. Code that sets a width must therefore
    // raise m_fitting first.
    connect(m_details->header(), &QHeaderView::sectionResized, this, [this](int section) {
        if (!m_fitting && section >= 0 && section < CFileListModel::kColumnCount)
            m_userSized[static_cast<std::size_t>(section)] = true;
    });
    // The resize handler is already connected here, so LoadColumnWidths depends on its m_fitting
    // guard to keep loaded widths from counting as dragged ones.
    LoadColumnWidths();
    SetDisplayMode(Mode::Details);
}

Cnavlov2::~Cnavlov2() {
    // The header can still be read here: child widgets are destroyed by the QWidget base after
    // this body has run. The profile and the isCompactMode callback must still be usable at this
    // point.
    SaveColumnWidths();
}

// --- Column widths ---------------------------------------------------------------------------

void Cnavlov2::LoadColumnWidths() {
    // Restores the flag on leaving the function. Widths read back from the profile are not marked
    // as the user's, so in a new session FitColumns may still widen a column that was dragged in
    // an earlier one.
    const QScopedValueRollback<bool> ours(m_fitting, true);
    for (int column = 0; column < CFileListModel::kColumnCount; ++column) {
        const ColumnWidth& width = kColumnWidths[column];
        const int pixels = m_callbacks.profile ? m_callbacks.profile->GetInt(kColumnsSection,
                                                                             width.key, width.width)
                                               : width.width;
        // A stored width of 0 or less would hide the column or make no sense, so the default is
        // used instead: a stored 0 for size_cx gives 60.
        m_details->header()->resizeSection(column, pixels > 0 ? pixels : width.width);
    }
}

void Cnavlov2::SaveColumnWidths() {
    // Without an isCompactMode callback the view counts as not compact and the widths are written.
    if (m_callbacks.profile == nullptr ||
        (m_callbacks.isCompactMode && m_callbacks.isCompactMode()))
        return;
    for (int column = 0; column < CFileListModel::kColumnCount; ++column)
        m_callbacks.profile->WriteInt(kColumnsSection, kColumnWidths[column].key,
                                      m_details->header()->sectionSize(column));
}

void Cnavlov2::ScheduleFitColumns() {
    // Starting a running single-shot timer restarts it. With batches at 0, 100 and 200 ms the fit
    // runs once, at about 500 ms.
    m_fitTimer->start();
}

void Cnavlov2::FitColumns() {
    // With no rows there is nothing to measure, and the icon grid keeps its size too, since
    // FitIconGrid is called at the end of this function.
    if (m_model->rowCount() == 0)
        return;
    const QScopedValueRollback<bool> ours(m_fitting, true);
    QHeaderView* header = m_details->header();
    // The description column is left out, so its width changes only by loading or by the user's
    // hand.
    for (int column : {CFileListModel::kName, CFileListModel::kSize, CFileListModel::kType,
                       CFileListModel::kDate}) {
        if (m_userSized[static_cast<std::size_t>(column)])
            continue;
        // The rows near the visible ones are measured, so a large folder costs no more. A
        // column only grows: what fitted before still fits.
        const int before = header->sectionSize(column);
        // This call can shrink the column, which is why its width was noted before. If Size is 60
        // wide and needs 45, it drops to 45 here and the last resize of the loop puts it back to
        // 60.
        m_details->resizeColumnToContents(column);
        int wanted = std::max(header->sectionSize(column), header->sectionSizeHint(column));
        // Caps the growth of the name column at half the viewport without shrinking one that is
        // already wider. In a viewport of 800, a name needing 500 takes a column of 120 to 400,
        // while a column of 450 stays at 450.
        if (column == CFileListModel::kName)
            wanted = std::min(wanted, std::max(before, m_details->viewport()->width() / 2));
        header->resizeSection(column, std::max(before, wanted));
    }
    FitIconGrid();
}

void Cnavlov2::FitIconGrid() {
    // Cell sizes are multiples of the font's line height, so they follow the font. With a line of
    // 16 pixels a large icon cell is 112 by 102 and a small icon cell 192 by 38.
    const QFontMetrics metrics(m_icons->font());
    const int line = metrics.height();
    switch (m_mode) {
    case Mode::LargeIcons:
        // Names wrap under the icon, up to four lines.
        m_icons->setGridSize(QSize(7 * line, 32 + 4 * line + 6));
        break;
    case Mode::SmallIcons:
        m_icons->setGridSize(QSize(12 * line, 2 * line + 6));
        break;
    case Mode::List: {
        // A column as wide as the longest name, within reason; the longest of the first names
        // is enough to size it.
        constexpr int kMeasured = 2000;
        int longest = 0;
        // Bounds the work in a huge folder. A longer name beyond the measured rows does not widen
        // the cells.
        const int rows = std::min(m_model->rowCount(), kMeasured);
        for (int row = 0; row < rows; ++row)
            longest = std::max(longest,
                               metrics.horizontalAdvance(
                                   m_model->index(row, CFileListModel::kName).data().toString()));
        // With a line of 16 the width is held between 128 and 640: a longest name of 200 pixels
        // gives 232, and an empty folder gives 128. The height is then 20, and 18 is the least for
        // small fonts.
        m_icons->setGridSize(
            QSize(std::clamp(longest + 16 + 16, 8 * line, 40 * line), std::max(18, line + 4)));
        break;
    }
    // The grid is not needed while the tree view is shown. SetDisplayMode calls this function
    // again on the way to an icon mode, so a stale grid is not seen.
    case Mode::Details:
        break;
    }
}

// --- Display modes and sorting ---------------------------------------------------------------

QAbstractItemView* Cnavlov2::CurrentView() const {
    if (m_mode == Mode::Details)
        return m_details;
    return m_icons;
}

void Cnavlov2::SetDisplayMode(Mode mode) {
    // Has to be set first: FitIconGrid and CurrentView below both decide by m_mode.
    m_mode = mode;
    if (mode == Mode::Details) {
        m_stack->setCurrentWidget(m_details);
    } else {
        const bool large = mode == Mode::LargeIcons;
        // Goes before the settings that follow, because a change of view mode makes QListView
        // adjust its layout and drag settings to suit the new mode.
        m_icons->setViewMode(large ? QListView::IconMode : QListView::ListMode);
        m_icons->setIconSize(large ? QSize(32, 32) : QSize(16, 16));
        m_icons->setFlow(mode == Mode::List ? QListView::TopToBottom : QListView::LeftToRight);
        // Names wrap in the icon modes rather than being cut; a list keeps one line each.
        m_icons->setWordWrap(mode != Mode::List);
        // A grid of equal cells: uniform sizes keep the layout of a large folder quick.
        FitIconGrid();
        m_icons->setMovement(QListView::Static);
        m_icons->setWrapping(true);
        // A static list view stops dragging and taking drops: the file list does both itself.
        m_icons->setDragEnabled(true);
        m_icons->viewport()->setAcceptDrops(true);
        m_stack->setCurrentWidget(m_icons);
    }
    QAbstractItemView* view = CurrentView();
    // The keyboard goes to the view shown: focusing the file list focuses it.
    const bool hadFocus = m_stack->hasFocus() || isAncestorOf(QApplication::focusWidget());
    setFocusProxy(view);
    if (hadFocus)
        view->setFocus(Qt::OtherFocusReason);
    // The current index is shared by both views, but the scroll position is not, so the view
    // coming up is scrolled to the file the user was on.
    if (view->currentIndex().isValid())
        view->scrollTo(view->currentIndex());
    view->viewport()->update();
}

void Cnavlov2::SortBy(int column) {
    const CWaitCursor wait;
    m_model->SortBy(column);
    // Read back from the model, which decides the direction. A sort chosen from the menu does not
    // pass through the header, so the arrow would otherwise stay on the old column.
    m_details->header()->setSortIndicator(m_model->SortColumn(), m_model->SortOrder());
}

// --- Update hints ----------------------------------------------------------------------------

void Cnavlov2::OnUpdate(int hint, CFTP_Node* object) {
    // Null for a missing object and for a folder. The folder test must precede the cast, as a
    // static_cast checks nothing at run time.
    CFTP_FileBase* file =
        object && !object->IsFolder() ? static_cast<CFTP_FileBase*>(object) : nullptr;
    switch (hint) {
    case HINT_FOLDER_ADDED:
    case HINT_RESTORE_LABEL:
        return;
    case HINT_FILE_ADDED:
        m_model->FileAdded(file);
        return;
    case HINT_SHOW_FOLDER:
        // A null object stands for the current folder. For any other folder the rows stay as they
        // are, though the folder information below is still shown.
        if (object == nullptr || object == m_doc.GetCurrentFolder())
            m_model->ShowCurrentFolder();
        m_doc.ShowFolderInfo();
        return;
    case HINT_REDRAW_FILES:
        // The rows again, with the selection kept (a rename was taken or refused).
        if (object == nullptr || object == m_doc.GetCurrentFolder())
            m_model->Resync();
        return;
    case HINT_SHOW_FOUND:
        // Finding a file replaces the selection, scrolls to the row and takes the focus. A file
        // without a row, reported as a negative number, changes nothing.
        if (file)
            SelectOnly(m_model->RowOf(file));
        return;
    case HINT_LOCAL_COPY:
        m_model->LocalCopyChanged(file);
        return;
    case HINT_FILE_REMOVED:
        m_model->FileRemoved(file);
        return;
    default: // the current folder (1), a new site map (0), and anything unknown
        m_model->ShowCurrentFolder();
        // Every visit to a folder shows its heading and message.
        m_doc.ShowFolderInfo();
        return;
    }
}

void Cnavlov2::SelectOnly(int row) {
    if (row < 0)
        return;
    QAbstractItemView* view = CurrentView();
    const QModelIndex index = m_model->index(row, CFileListModel::kName);
    // Making the index current with these flags also selects its whole row and drops the rest.
    // Since the selection model is shared, the hidden view changes along with the visible one.
    view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                       QItemSelectionModel::Rows);
    view->scrollTo(index);
    view->setFocus();
}

void Cnavlov2::KeepSelectionBeforeResync() {
    // The keys are pointers kept for comparison only. A resync may drop files, so the pointers
    // must not be followed afterwards.
    m_keptSelection.clear();
    for (int row : SelectedRows())
        m_keptSelection.push_back(m_model->RowKey(row));
    m_keptCurrent = m_model->RowKey(m_details->selectionModel()->currentIndex().row());
}

void Cnavlov2::RestoreSelectionAfterResync() {
    // Nothing was selected or current before, so the selection is left untouched instead of being
    // cleared.
    if (m_keptSelection.empty() && m_keptCurrent == nullptr)
        return;
    // A set makes the pass below one lookup per row, instead of a search through the kept list for
    // each row of a large folder.
    const std::unordered_set<const CFTP_FileBase*> kept(m_keptSelection.begin(),
                                                        m_keptSelection.end());
    QItemSelection selection;
    QModelIndex current;
    const int last = CFileListModel::kColumnCount - 1;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const CFTP_FileBase* key = m_model->RowKey(row);
        // The range runs from the first to the last column because rows are selected whole;
        // ShowContextMenu's isRowSelected test needs complete rows. Kept files that have no row
        // any more simply drop out.
        if (kept.count(key))
            selection.select(m_model->index(row, 0), m_model->index(row, last));
        if (key == m_keptCurrent)
            current = m_model->index(row, 0);
    }
    QItemSelectionModel* selectionModel = m_details->selectionModel();
    // The selection is applied in one call, not row by row. The current index is then moved with
    // NoUpdate, so that placing it does not alter what was just selected.
    selectionModel->select(selection, QItemSelectionModel::ClearAndSelect);
    if (current.isValid())
        selectionModel->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    m_keptSelection.clear();
    m_keptCurrent = nullptr;
}

// --- Selection -------------------------------------------------------------------------------

std::vector<int> Cnavlov2::SelectedRows() const {
    std::vector<int> rows;
    for (const QItemSelectionRange& range : m_details->selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    // Ranges come in the order they were selected and may overlap. Picking rows 5 to 6 and then 2
    // to 3 yields 2, 3, 5, 6.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

int Cnavlov2::SelectedCount() const {
    int count = 0;
    for (const QItemSelectionRange& range : m_details->selectionModel()->selection()) {
        // A range is added whole, so one range of 50 rows returns 50. Callers may compare the
        // result with 0 and 1, but must not show it as a count. Stopping early keeps the enabling
        // of commands cheap.
        count += range.height();
        if (count >= 2)
            break;
    }
    return count;
}

std::vector<Cnavlov2::FileRef> Cnavlov2::SelectedRefs() const {
    std::vector<FileRef> refs;
    // The name is copied now, while the pointer is known to be good; later it may no longer be
    // possible to ask the file. Rows for which the model gives no file are skipped, so the result
    // can be shorter than the selection.
    for (int row : SelectedRows())
        if (CFTP_FileBase* file = m_model->FileAt(row))
            refs.emplace_back(file, file->Name());
    return refs;
}

std::vector<CFTP_FileBase*> Cnavlov2::SelectedFiles() const {
    std::vector<CFTP_FileBase*> files;
    for (const FileRef& ref : SelectedRefs())
        files.push_back(ref.first);
    return files;
}

// A file picked before a document call that may run a dialog: checked again before the next.
CFTP_FileBase* Cnavlov2::Still(const FileRef& ref) const {
    return m_model->StillShown(ref.first, ref.second);
}

// --- Commands --------------------------------------------------------------------------------

bool Cnavlov2::Idle() const {
    return m_doc.IsCommsIdle();
}

bool Cnavlov2::IsActive() const {
    const QWidget* focus = QApplication::focusWidget();
    // An open name editor is a descendant of the view, so the file list counts as active while a
    // name is being edited.
    return focus && (focus == this || isAncestorOf(focus));
}

std::optional<bool> Cnavlov2::CommandState(unsigned id) const {
    // Display modes and sort orders are available whatever is selected, even in an empty folder.
    if (ModeOf(id) || SortColumnOf(id) >= 0)
        return true;
    switch (id) {
    case Cmd::kLineUpIcons:
    case Cmd::kTagAll:
    case Cmd::kUntagAll:
        return true;
    case Cmd::kRetrieve:
    case Cmd::kTag:
    case Cmd::kUntag:
        return SelectedCount() > 0;
    case Cmd::kDelete:
        // No value, rather than false, says that Delete is not this view's at the moment, which
        // leaves the caller free to offer it to another view.
        if (!IsActive())
            return std::nullopt;
        return SelectedCount() > 0;
    case Cmd::kRetrieveAs:
        // The callback is part of the condition because RetrieveAs calls it without a check of its
        // own. The same holds for showProperties below.
        return SelectedCount() == 1 && Idle() && m_doc.GetServer() &&
               static_cast<bool>(m_callbacks.askSavePath);
    case Cmd::kView:
        return SelectedCount() == 1 && Idle();
    case Cmd::kUseAsIndex:
    case Cmd::kUseAsMasterIndex:
        return SelectedCount() == 1 && Idle();
    case Cmd::kFileProperties:
        return SelectedCount() == 1 && Idle() && static_cast<bool>(m_callbacks.showProperties);
    default:
        return std::nullopt;
    }
}

bool Cnavlov2::IsCommandChecked(unsigned id) const {
    const std::optional<Mode> mode = ModeOf(id);
    return mode && *mode == m_mode;
}

void Cnavlov2::CancelEdits() {
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(m_details), static_cast<QAbstractItemView*>(m_icons)})
        if (auto* delegate = qobject_cast<CFileMarkDelegate*>(view->itemDelegate()))
            delegate->CancelEdits();
}

bool Cnavlov2::HandleCommand(unsigned id) {
    // Compares with an optional holding true, so both "not ours" and "greyed" end here. Testing
    // the optional alone would let a greyed command through.
    if (CommandState(id) != std::optional<bool>(true))
        return false;
    // Comes after the check, so a refused command leaves an open editor alone, and before the
    // files are gathered, so no half-typed name is open while they are acted on.
    CancelEdits();
    if (const std::optional<Mode> mode = ModeOf(id)) {
        SetDisplayMode(*mode);
        return true;
    }
    if (const int column = SortColumnOf(id); column >= 0) {
        SortBy(column);
        return true;
    }
    const std::vector<FileRef> files = SelectedRefs();
    // CommandState has already asked for one selected row where a command needs it, but that row
    // may have no file. The pointer is then null and the command counts as handled without doing
    // anything.
    CFTP_FileBase* single = files.size() == 1 ? files.front().first : nullptr;
    switch (id) {
    case Cmd::kLineUpIcons:
        m_icons->doItemsLayout();
        return true;
    case Cmd::kRetrieve:
        // The lookup is done per file inside the loop, because retrieving one file may make a
        // later one in the list disappear.
        for (const FileRef& ref : files)
            if (CFTP_FileBase* file = Still(ref))
                m_doc.RetrieveFileTo(file);
        return true;
    case Cmd::kDelete: {
        // This list serves the question only. Deletion goes back to the pairs, so if three files
        // are confirmed and one goes away while the question is open, two are deleted.
        std::vector<CFTP_FileBase*> doomed;
        for (const FileRef& ref : files)
            if (CFTP_FileBase* file = Still(ref))
                doomed.push_back(file);
        if (!m_doc.ConfirmDelete(doomed))
            return true;
        for (const FileRef& ref : files) // the question ran the event loop: look again
            if (CFTP_FileBase* file = Still(ref))
                m_doc.DeleteFile(file);
        return true;
    }
    case Cmd::kRetrieveAs:
        if (single)
            RetrieveAs(single);
        return true;
    case Cmd::kView:
        if (single)
            m_doc.RetrieveAndView(single);
        return true;
    case Cmd::kUseAsIndex:
    case Cmd::kUseAsMasterIndex:
        if (single)
            m_doc.UseAsIndex(single, id == Cmd::kUseAsMasterIndex);
        return true;
    case Cmd::kTag:
    case Cmd::kUntag:
        // Tagging is the model's work and goes by row numbers, so the rows are read directly and
        // no file pointers are involved.
        m_model->SetTagged(SelectedRows(), id == Cmd::kTag);
        return true;
    case Cmd::kTagAll:
        m_model->TagAll();
        return true;
    case Cmd::kUntagAll:
        m_model->UntagAll();
        return true;
    case Cmd::kFileProperties:
        if (single)
            ShowProperties(single);
        return true;
    default:
        return false;
    }
}

void Cnavlov2::RetrieveAs(CFTP_FileBase* file) {
    const CFTP_Server* server = m_doc.GetServer();
    if (server == nullptr)
        return;
    // Copied before the dialog because the file may be gone when it returns; the name is needed
    // then to recognise it. The server pointer is likewise not used after the dialog.
    const std::string name = file->Name();
    std::string path;
    if (!m_callbacks.askSavePath(server->Settings().downloadDirectory, name, path))
        return;
    // The dialog may have let replies in: the file must still be there.
    if (CFTP_FileBase* still = Still({file, name}))
        m_doc.RetrieveFileTo(still, path);
}

void Cnavlov2::ShowProperties(CFTP_FileBase* file) {
    const std::string name = file->Name();
    // A copy that the callback edits in place. The file is not changed until the dialog has been
    // accepted and the file found again.
    std::string description = file->GetDescription();
    if (!m_callbacks.showProperties(file, description))
        return;
    CFTP_FileBase* still = Still({file, name});
    // Accepting the dialog without changing the text must not mark the document as modified.
    if (still == nullptr || description == still->GetDescription())
        return;
    still->SetDescription(description);
    m_doc.SetModifiedFlag();
    m_model->FileChanged(still);
}

void Cnavlov2::OnDoubleClicked(const QModelIndex& index) {
    CFTP_FileBase* file = m_model->FileAt(index.row());
    if (file == nullptr)
        return;
    switch (Settings().leftDoubleClickAction) {
    case 1:
        // Toggles the tag of the double-clicked row alone, whatever else is selected: a tagged row
        // passes false and loses its tag.
        m_model->SetTagged({index.row()},
                           !(m_model->MarksAt(index.row()) & CFileListModel::kTagged));
        break;
    case 2:
        m_doc.RetrieveAndView(file);
        break;
    default:
        m_doc.RetrieveAndLaunch(file);
        break;
    }
}

bool Cnavlov2::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == m_details || watched == m_icons)) {
        // While a name is edited the key goes to the editor, not to the view.
        auto* key = static_cast<QKeyEvent*>(event);
        // The key is consumed even when nothing could be deleted, so it does not go on to the
        // view. The focus is in the view at this point, which CommandState demands for Delete.
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            HandleCommand(Cmd::kDelete);
            return true;
        }
        // Enter retrieves the selected files, as desktops open what is selected; an editor of a
        // name lets its Enter go on to the view, which then must leave it alone.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers() == Qt::NoModifier && QApplication::focusWidget() == watched) {
            HandleCommand(Cmd::kRetrieve);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- Context menu ----------------------------------------------------------------------------

void Cnavlov2::RunFrameCommand(unsigned id) {
    if (m_callbacks.frameCommand)
        m_callbacks.frameCommand(id);
}

bool Cnavlov2::FrameCommandEnabled(unsigned id) const {
    if (!m_callbacks.frameCommand)
        return false;
    // Without a frameCommandEnabled callback a frame command counts as enabled; without
    // frameCommand itself it is greyed, as choosing it would do nothing.
    return !m_callbacks.frameCommandEnabled || m_callbacks.frameCommandEnabled(id);
}

QMenu* Cnavlov2::CreateContextMenu() {
    auto* menu = new QMenu(this);
    auto add = [this](QMenu& to, unsigned id, unsigned text) {
        // Delete is offered whenever a row is selected: the menu belongs to this view.
        const bool enabled =
            id == Cmd::kDelete ? SelectedCount() > 0 : CommandState(id).value_or(false);
        // The enabled state is a snapshot taken when the menu is built. HandleCommand checks again
        // when the entry is chosen, so a selection or connection that changed meanwhile is
        // respected.
        QAction* action = AddCommand(to, id, text, enabled, [this, id] {
            // Delete is refused without the focus, so the focus is given to the view before the
            // command runs.
            if (id == Cmd::kDelete)
                CurrentView()->setFocus();
            HandleCommand(id);
        });
        if (ModeOf(id)) {
            action->setCheckable(true);
            action->setChecked(IsCommandChecked(id));
        }
    };
    auto addFrame = [this](QMenu& to, unsigned id, unsigned text) {
        AddCommand(to, id, text, FrameCommandEnabled(id), [this, id] { RunFrameCommand(id); });
    };
    // The selection alone decides between the file menu and the folder menu, so a caller must
    // settle the selection before calling this.
    if (SelectedCount() > 0) {
        add(*menu, Cmd::kRetrieve, IDS_VIEW_MENU_RETRIEVE);
        add(*menu, Cmd::kRetrieveAs, IDS_VIEW_MENU_RETRIEVE_AS);
        menu->addSeparator();
        add(*menu, Cmd::kView, IDS_VIEW_MENU_VIEW_FILE);
        menu->addSeparator();
        add(*menu, Cmd::kUseAsIndex, IDS_VIEW_MENU_USE_AS_INDEX);
        add(*menu, Cmd::kUseAsMasterIndex, IDS_VIEW_MENU_USE_AS_MASTER_INDEX);
        menu->addSeparator();
        add(*menu, Cmd::kDelete, IDS_VIEW_MENU_DELETE);
        menu->addSeparator();
        add(*menu, Cmd::kTag, IDS_VIEW_MENU_TAG);
        add(*menu, Cmd::kUntag, IDS_VIEW_MENU_UNTAG);
        menu->addSeparator();
        add(*menu, Cmd::kFileProperties, IDS_VIEW_MENU_PROPERTIES);
        return menu;
    }
    QMenu* view = menu->addMenu(TableText(IDS_VIEW_MENU_VIEW));
    add(*view, Cmd::kLargeIcons, IDS_VIEW_MENU_LARGE_ICONS);
    add(*view, Cmd::kSmallIcons, IDS_VIEW_MENU_SMALL_ICONS);
    add(*view, Cmd::kList, IDS_VIEW_MENU_LIST);
    add(*view, Cmd::kDetails, IDS_VIEW_MENU_DETAILS);
    menu->addSeparator();
    QMenu* arrange = menu->addMenu(TableText(IDS_VIEW_MENU_ARRANGE_ICONS));
    add(*arrange, Cmd::kSortByName, IDS_VIEW_MENU_BY_NAME);
    add(*arrange, Cmd::kSortByType, IDS_VIEW_MENU_BY_TYPE);
    add(*arrange, Cmd::kSortBySize, IDS_VIEW_MENU_BY_SIZE);
    add(*arrange, Cmd::kSortByDescription, IDS_VIEW_MENU_BY_DESCRIPTION);
    add(*arrange, Cmd::kSortByDate, IDS_VIEW_MENU_BY_DATE);
    add(*menu, Cmd::kLineUpIcons, IDS_VIEW_MENU_LINE_UP_ICONS);
    menu->addSeparator();
    // Goes to the frame through its callback, not to HandleCommand, since CommandState does not
    // know this id and would reject it.
    addFrame(*menu, Cmd::kRefresh, IDS_VIEW_MENU_REFRESH);
    menu->addSeparator();
    add(*menu, Cmd::kTagAll, IDS_VIEW_MENU_TAG_ALL);
    menu->addSeparator();
    addFrame(*menu, Cmd::kFolderProperties, IDS_VIEW_MENU_PROPERTIES);
    return menu;
}

void Cnavlov2::ShowContextMenu(QAbstractItemView* view, const QPoint& position) {
    // The menu is that of the row under the pointer: a row outside the selection becomes the
    // selection, and a click away from the rows clears it (the folder's menu).
    const QModelIndex pointed = view->indexAt(position);
    QItemSelectionModel* selection = view->selectionModel();
    if (!pointed.isValid())
        selection->clearSelection();
    else if (!selection->isRowSelected(pointed.row(), QModelIndex()))
        selection->setCurrentIndex(pointed,
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QMenu* menu = CreateContextMenu();
    // popup returns at once while the menu is still open, so the menu cannot be deleted here and
    // has to delete itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The position of a context menu request on a scroll area is relative to its viewport. Mapping
    // from the view instead would shift the menu by the height of the header in details mode.
    menu->popup(view->viewport()->mapToGlobal(position));
}
