#pragma once

#include <QAbstractScrollArea>
#include <QList>
#include <QPointer>
#include <cstdint>
#include <memory>
#include <string>

#include "shell/panes/info_entry.h"
#include "shell/panes/transfer_info_entry.h"

class CEngineStatus;
class CInfoViewer;

// The information pane: one entry at a time (a text under a heading, the transfer display or
// the idle logo), with scroll bars when the entry is larger than the pane. A double-click opens
// the entry in a separate viewer window.
//
// While a transfer display is shown the pane is locked: other entries are refused until
// EndTransfer. Every call is made on the user-interface thread; the main frame queues the
// comms thread's StartTransferDisplay, EndTransferDisplay and ProgressChanged here.
class CColumnHeader : public QAbstractScrollArea {
    Q_OBJECT
public:
    // `status` gives the transfer progress; it must outlive the pane.
    explicit CColumnHeader(const CEngineStatus* status, QWidget* parent = nullptr);
    ~CColumnHeader() override;

    // A heading and a text in a display style (183 folder, 185 server, 186 viewed file). A
    // text that is not plain 7-bit text is not shown, only its heading. Returns false, and
    // changes nothing, while a transfer display holds the pane.
    bool ShowTextEntry(const std::string& heading, const std::string& text, int style);
    // Starts an empty text entry for a file being viewed; AppendToViewer then adds its pieces.
    // A double click opens it in a viewer window, which goes on receiving the pieces. Returns
    // false while a transfer display holds the pane; the pieces are then dropped.
    bool BeginViewer(const std::string& heading, int style);
    // Appends a piece of the viewed file, wherever its entry is now shown; `fileSize` is the
    // file's whole size.
    void AppendToViewer(const std::string& piece, std::uint32_t fileSize);
    // Returns false while a transfer display holds the pane.
    bool ShowLogoEntry();

    // Shows the transfer display and locks the pane.
    void StartTransfer(const TransferDisplay& transfer);
    // Unlocks the pane; the transfer display stays until something else is shown.
    void EndTransfer();
    bool IsLocked() const { return m_locked; }
    // The progress changed: the transfer display redraws.
    void ProgressChanged();

    // Opens the current entry in a viewer window over the pane, as a double-click does;
    // returns it, or null when the entry has nothing to show there.
    CInfoViewer* OpenViewer();

    std::shared_ptr<CInfoEntry> CurrentEntry() const { return m_entry; }
    // The viewer windows opened from this pane that are still open.
    QList<CInfoViewer*> Viewers() const;
    // Replaces the wall clock of transfer displays made from now on.
    void SetClock(InfoClock clock) { m_clock = std::move(clock); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void Replace(std::shared_ptr<CInfoEntry> entry);
    CInfoViewer* MakeViewer(std::shared_ptr<CInfoEntry> entry);
    void UpdateScrollBars();

    const CEngineStatus* m_status;
    InfoClock m_clock;
    std::shared_ptr<CInfoEntry> m_entry;
    // The file being viewed, wherever it is shown; the pane does not keep it alive.
    std::weak_ptr<CInfoEntry> m_viewerEntry;
    QList<QPointer<CInfoViewer>> m_viewers;
    bool m_locked = false;
};
