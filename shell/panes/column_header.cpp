/*
 * Holds one shared entry and lets it draw itself, shifted by the scroll bars. New entries of every
 * kind go in through Replace, which does not look at the lock: the callers that must respect it
 * test m_locked first. Viewer windows share the entry, so a file still arriving can grow in the
 * pane and in its viewers at once, or only in viewers after the pane has moved on.
 */
#include "shell/panes/column_header.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <ctime>

#include "shell/panes/info_viewer.h"
#include "shell/panes/logo_info_entry.h"
#include "shell/panes/server_text.h"
#include "shell/panes/text_info_entry.h"

CColumnHeader::CColumnHeader(const CEngineStatus* status, QWidget* parent)
    : QAbstractScrollArea(parent), m_status(status),
      m_clock([] { return static_cast<std::int64_t>(std::time(nullptr)); }) {
    setFrameShape(QFrame::StyledPanel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

// Viewer windows are windows of their own, not kept above the main window, but they go with it.
CColumnHeader::~CColumnHeader() {
    // A viewer already closed has left a null pointer here, and deleting null does nothing.
    for (const QPointer<CInfoViewer>& viewer : m_viewers)
        delete viewer.data();
}

bool CColumnHeader::ShowTextEntry(const std::string& heading, const std::string& text, int style) {
    if (m_locked)
        return false;
    Replace(std::make_shared<CTextInfoEntry>(DecodeServerText(heading), style, text, false));
    return true;
}

bool CColumnHeader::BeginViewer(const std::string& heading, int style) {
    // Forgotten even when the pane is locked, so that pieces of the refused file are not added to
    // the one viewed before.
    m_viewerEntry.reset();
    if (m_locked)
        return false;
    auto entry = std::make_shared<CTextInfoEntry>(DecodeServerText(heading), style, "", true);
    // The weak pointer is taken before the entry is moved away in the next call.
    m_viewerEntry = entry;
    Replace(std::move(entry));
    return true;
}

void CColumnHeader::AppendToViewer(const std::string& piece, std::uint32_t fileSize) {
    const std::shared_ptr<CInfoEntry> entry = m_viewerEntry.lock();
    if (!entry)
        return;
    entry->AppendData(piece, fileSize);
    // The pane may show something else by now while a viewer still holds this entry; then only the
    // viewers are brought up to date.
    if (entry == m_entry) {
        UpdateScrollBars();
        viewport()->update();
    }
    for (const QPointer<CInfoViewer>& viewer : m_viewers) {
        if (viewer && viewer->Entry() == entry)
            viewer->Refresh();
    }
}

bool CColumnHeader::ShowLogoEntry() {
    if (m_locked)
        return false;
    Replace(std::make_shared<CLogoInfoEntry>());
    return true;
}

void CColumnHeader::StartTransfer(const TransferDisplay& transfer) {
    m_locked = true;
    // Goes in even if the pane was already locked, so a second transfer replaces the display of
    // the first.
    Replace(std::make_shared<CTransferInfoEntry>(transfer, m_status, m_clock));
}

void CColumnHeader::EndTransfer() {
    m_locked = false;
}

void CColumnHeader::ProgressChanged() {
    // The cast gives null for an empty pane as well as for other kinds of entry, and nothing is
    // redrawn.
    if (dynamic_cast<const CTransferInfoEntry*>(m_entry.get()))
        viewport()->update();
}

void CColumnHeader::Replace(std::shared_ptr<CInfoEntry> entry) {
    // A viewer window opens only when asked for (a double click): a viewed file that nothing
    // else holds goes with the entry, as any other.
    m_entry = std::move(entry);
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    UpdateScrollBars();
    viewport()->update();
}

CInfoViewer* CColumnHeader::OpenViewer() {
    if (!m_entry || m_entry->ViewerText().isEmpty())
        return nullptr;
    return MakeViewer(m_entry);
}

CInfoViewer* CColumnHeader::MakeViewer(std::shared_ptr<CInfoEntry> entry) {
    // Without a parent: a window manager keeps a child window above its parent's window.
    auto* viewer = new CInfoViewer(std::move(entry), nullptr);
    // Over the pane, a little down and to the left, and a little taller.
    const QRect pane(mapToGlobal(QPoint(0, 0)), size());
    // A pane of 300 x 100 at (500, 200) gives a viewer of 300 x 140 at (490, 210).
    viewer->setGeometry(pane.adjusted(-10, 10, -10, 50));
    viewer->show();
    // Drops the viewers closed since the last one was opened, so the list does not grow with them.
    m_viewers.removeAll(nullptr);
    m_viewers.append(viewer);
    return viewer;
}

QList<CInfoViewer*> CColumnHeader::Viewers() const {
    QList<CInfoViewer*> open;
    for (const QPointer<CInfoViewer>& viewer : m_viewers) {
        if (viewer)
            open.append(viewer);
    }
    return open;
}

void CColumnHeader::UpdateScrollBars() {
    // Without an entry the size is -1 x -1, which the max below turns into an empty range. An
    // entry 500 wide in a viewport of 300 scrolls from 0 to 200.
    const QSize extent = m_entry ? m_entry->Extent() : QSize();
    const QSize visible = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, extent.width() - visible.width()));
    horizontalScrollBar()->setPageStep(visible.width());
    verticalScrollBar()->setRange(0, std::max(0, extent.height() - visible.height()));
    verticalScrollBar()->setPageStep(visible.height());
    verticalScrollBar()->setSingleStep(QFontMetrics(CInfoEntry::BodyFont()).height());
}

void CColumnHeader::paintEvent(QPaintEvent* event) {
    if (!m_entry)
        return;
    QPainter painter(viewport());
    // The event's region is in viewport coordinates, so the clip is set before the painter is
    // shifted by the scroll position.
    painter.setClipRegion(event->region());
    painter.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    m_entry->Draw(painter, *viewport());
}

void CColumnHeader::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Both the ranges and the page steps depend on the viewport's size.
    UpdateScrollBars();
}

void CColumnHeader::scrollContentsBy(int, int) {
    viewport()->update();
}

void CColumnHeader::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        OpenViewer();
}
