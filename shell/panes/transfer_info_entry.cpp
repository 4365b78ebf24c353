/*
 * Draws one transfer's state from the engine's shared progress record. The constructor builds the
 * heading and fixes the start time and resume point; after that nothing about progress is stored.
 * Draw and BodyLines each read the progress and the clock afresh and hand them to StatusText, so
 * the same line is painted and reported. The static functions work from their arguments alone,
 * which lets them be checked without a widget or a running transfer.
 */
#include "shell/panes/transfer_info_entry.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWidget>
#include <algorithm>

#include "common/size_text.h"
#include "common/string_table.h"
#include "shell/panes/pane_pictures.h"
#include "shell/panes/server_text.h"
#include "shell/table_text.h"

namespace {

QString Format(unsigned id, std::uint64_t a) {
    return QString::fromStdString(FormatString(id, {std::to_string(a)}));
}

} // namespace

// m_start calls the m_clock member, since the parameter has already been moved from. This relies
// on m_clock being declared before m_start.
CTransferInfoEntry::CTransferInfoEntry(const TransferDisplay& transfer, const CEngineStatus* status,
                                       InfoClock clock)
    : CInfoEntry(Heading(transfer), kIconStyle, false), m_status(status), m_clock(std::move(clock)),
      m_start(m_clock()), m_resumedAt(transfer.resumedAt) {}

QString CTransferInfoEntry::Heading(const TransferDisplay& transfer) {
    std::string shown = transfer.source;
    if (transfer.sending && shown.size() > 1) {
        // Searching from the second-last character skips a trailing separator: "/tmp/docs/"
        // becomes "docs/", not an empty name. The size check above keeps the subtraction from
        // wrapping.
        const std::size_t slash = shown.find_last_of("/\\", shown.size() - 2);
        if (slash != std::string::npos)
            shown = shown.substr(slash + 1);
    }
    QString heading = TableText(IDS_TRANSFER_COPYING) + DecodeServerText(shown) + '\n';
    if (!transfer.destination.empty())
        heading += TableText(IDS_TRANSFER_TO) + DecodeServerText(transfer.destination) + '\n';
    else
        heading += '\n';
    return heading;
}

QString CTransferInfoEntry::StatusText(const TransferProgress& progress, std::int64_t elapsed,
                                       std::int64_t resumedAt) {
    if (progress.total == TransferProgress::kNoTransfer)
        return TableText(IDS_TRANSFER_COMPLETE);
    const std::uint64_t done = progress.done;
    const std::uint64_t total = progress.total;
    const std::string doneText = SizeText(done);
    if (total == 0)
        return QString::fromStdString(FormatString(IDS_TRANSFER_OF_UNKNOWN, {doneText}));
    QString text =
        QString::fromStdString(FormatString(IDS_TRANSFER_OF, {doneText, SizeText(total)}));
    // Bytes that were there before this attempt took no time of it.
    const std::uint64_t before = static_cast<std::uint64_t>(
        std::clamp<std::int64_t>(resumedAt, 0, static_cast<std::int64_t>(done)));
    // A resume point beyond the bytes done was clamped to them, so this gives 0 and no estimate
    // follows.
    const std::uint64_t moved = done - before;
    // The first test prevents a division by zero, the second a wrapped total - done when the file
    // outgrew its stated size.
    if (moved != 0 && done <= total) {
        // Seconds below 2^32 times bytes below 2^64: the product needs 128 bits.
        const std::uint64_t seconds =
            static_cast<std::uint64_t>(std::clamp<std::int64_t>(elapsed, 0, UINT32_MAX));
        // With 400 of 1000 bytes there at the start, 600 now and 10 seconds gone, 200 moved and
        // 400 are left: 10 * 400 / 200 = 20 seconds.
        const std::uint64_t remaining = static_cast<std::uint64_t>(
            static_cast<unsigned __int128>(seconds) * (total - done) / moved);
        text += '\t';
        // Exactly 180 still shows seconds; 181 to 239 all give 3 minutes, as the division rounds
        // down.
        text += remaining > 180 ? Format(IDS_TRANSFER_MINUTES_LEFT, remaining / 60)
                                : Format(IDS_TRANSFER_SECONDS_LEFT, remaining);
    }
    return text;
}

int CTransferInfoEntry::PictureX(int paneWidth, const TransferProgress& progress) {
    if (progress.total == 0)
        return 0;
    const std::uint64_t track =
        static_cast<std::uint64_t>(std::max(0, paneWidth - kTransferPictureSize.width()));
    // A file that grew past its stated size keeps the picture at the right edge.
    const auto x = static_cast<unsigned __int128>(track) * progress.done / progress.total;
    return static_cast<int>(std::min<unsigned __int128>(track, x));
}

int CTransferInfoEntry::WholeWidth() const {
    const QFontMetrics metrics(HeadingFont());
    // A long status line: the longest figures below a terabyte and a long time remaining.
    const std::string figure = SizeText(10 * 1024 * 1024 - 1);
    const QString longest =
        QString::fromStdString(FormatString(IDS_TRANSFER_OF, {figure, figure})) + '\t' +
        Format(IDS_TRANSFER_MINUTES_LEFT, 9999);
    // Measured with Draw's font and tab expansion, so the width matches what is painted.
    const int status =
        kLeft + metrics.size(Qt::TextSingleLine | Qt::TextExpandTabs, longest).width();
    return std::max(HeadingExtent().width(), status) + kLeft;
}

QStringList CTransferInfoEntry::BodyLines() const {
    return {StatusText(m_status->GetProgress(), m_clock() - m_start, m_resumedAt)};
}

void CTransferInfoEntry::Draw(QPainter& painter, const QWidget& surface) const {
    // One reading serves both picture and text, so they agree within a paint.
    const TransferProgress progress = m_status->GetProgress();
    const int x = PictureX(surface.width(), progress);
    if (x > 0)
        DrawTransferPicture(painter, QPoint(x, surface.height() - kTransferPictureSize.height()),
                            surface.palette());
    // Painted after the picture, so the text stays on top where they overlap.
    const int top = DrawHeading(painter, surface);
    painter.setFont(HeadingFont());
    painter.setPen(surface.palette().color(QPalette::Text));
    const QFontMetrics metrics(painter.font());
    const QString line = StatusText(progress, m_clock() - m_start, m_resumedAt);
    painter.drawText(QRect(kLeft, top + 4, std::max(surface.width(), 1000), metrics.height()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextExpandTabs, line);
}
