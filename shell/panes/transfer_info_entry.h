#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/engine_status.h"
#include "shell/panes/info_entry.h"

// Wall-clock seconds; the pane takes a different one in tests.
using InfoClock = std::function<std::int64_t()>;

// The transfer display: "Copying" and "To" under the copy icon, a picture that travels from
// left to right as the bytes arrive, the kilobytes transferred with an estimate of the time
// remaining, and "Transfer Complete" once the progress is reset. It reads the progress at every
// paint.
class CTransferInfoEntry : public CInfoEntry {
public:
    static constexpr int kIconStyle = 187;

    // `status` must outlive the entry; the start time is `clock()` now.
    CTransferInfoEntry(const TransferDisplay& transfer, const CEngineStatus* status,
                       InfoClock clock);

    // "Copying " + source, then "To " + destination on its own line (an empty line without a
    // destination). A send's local source is cut to its file name; a retrieve's remote path is
    // shown whole.
    static QString Heading(const TransferDisplay& transfer);
    // The line under the heading for `progress`, `elapsed` seconds after the start, of a
    // transfer that had `resumedAt` bytes when it began: the time left is estimated from this
    // attempt's own bytes. An unknown total (0) shows the bytes alone.
    static QString StatusText(const TransferProgress& progress, std::int64_t elapsed,
                              std::int64_t resumedAt = 0);
    // Left edge of the travelling picture in a pane `paneWidth` wide; 0 means not drawn.
    static int PictureX(int paneWidth, const TransferProgress& progress);

    void Draw(QPainter& painter, const QWidget& surface) const override;
    // Nothing to scroll: the display fits whatever pane it is in.
    QSize Extent() const override { return {0, 0}; }
    // How wide a pane must be to show the whole heading and the longest status line.
    int WholeWidth() const;
    QStringList BodyLines() const override;

private:
    const CEngineStatus* m_status;
    InfoClock m_clock;
    std::int64_t m_start;
    std::int64_t m_resumedAt;
};
