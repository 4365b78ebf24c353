/*
 * Shows a shared entry in a window of its own and saves its bytes. The constructor displays the
 * text the entry has by then and notes its raw size in m_shownBytes; Refresh decodes only the
 * bytes past that mark and appends them. Saving takes RawText instead of the displayed text, so
 * decoding cannot change the file.
 */
#include "shell/panes/info_viewer.h"

#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QTextCursor>
#include <QVBoxLayout>

#include "common/string_table.h"
#include "shell/dialogs/message_dialog.h"
#include "shell/table_text.h"
#include "sitemap/message_host.h"

// m_shownBytes is read through m_entry because the parameter is empty once moved from; this
// depends on m_entry being declared first.
CInfoViewer::CInfoViewer(std::shared_ptr<CInfoEntry> entry, QWidget* parent)
    : QWidget(parent, Qt::Window), m_entry(std::move(entry)), m_heading(new QLabel(this)),
      m_text(new QPlainTextEdit(this)), m_shownBytes(m_entry->RawText().size()) {
    // Closing destroys the window and gives up its share of the entry, so a pointer to it kept
    // elsewhere must cope with that, as a QPointer does.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromUtf8(LoadString(IDS_PANE_VIEWER_TITLE)));
    m_heading->setFont(CInfoEntry::HeadingFont());
    m_heading->setText(m_entry->HeadingLines().join(QLatin1Char('\n')).trimmed());
    m_heading->setVisible(!m_heading->text().isEmpty());
    m_text->setReadOnly(true);
    m_text->setFont(CInfoEntry::BodyFont());
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setPlainText(m_entry->ViewerText());
    auto* menus = new QMenuBar(this);
    QMenu* file = menus->addMenu(TableText(IDS_VIEWER_MENU_FILE));
    QAction* save = file->addAction(TableText(IDS_VIEWER_SAVE_AS), this, &CInfoViewer::SaveAs);
    save->setShortcut(QKeySequence::Save);
    save->setObjectName(QStringLiteral("saveAs"));
    file->addSeparator();
    QAction* closing = file->addAction(TableText(IDS_VIEWER_CLOSE), this, &QWidget::close);
    closing->setShortcut(Qt::Key_Escape);
    addAction(closing); // Esc works wherever the keyboard is in the window
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menus);
    layout->addWidget(m_heading);
    layout->addWidget(m_text);
}

bool CInfoViewer::SaveTo(const QString& path) const {
    const std::string_view raw = m_entry->RawText();
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed or
    // short write leaves an existing file as it was.
    QSaveFile out(path);
    return out.open(QIODevice::WriteOnly) &&
           out.write(raw.data(), static_cast<qint64>(raw.size())) ==
               static_cast<qint64>(raw.size()) &&
           out.commit();
}

void CInfoViewer::SaveAs() {
    const QString path =
        QFileDialog::getSaveFileName(this, QString(), QString(), TableText(IDS_VIEWER_FILTER));
    // A cancelled dialog gives an empty path and ends silently, like a successful save.
    if (path.isEmpty() || SaveTo(path))
        return;
    ShowMessageDialog(this, std::string(LoadString(IDS_ERROR_WRITING_FILE)),
                      MSG_OK | MSG_ICON_EXCLAMATION, path.toStdString());
}

void CInfoViewer::Refresh() {
    const std::string_view raw = m_entry->RawText();
    // With 10 bytes shown and 14 received, the last 4 are appended; an entry without raw text
    // stops here.
    if (raw.size() <= m_shownBytes)
        return;
    const std::string_view piece = raw.substr(m_shownBytes);
    m_shownBytes = raw.size();
    // Appending keeps a long file arriving in many pieces from being laid out again each time.
    QTextCursor end(m_text->document());
    // Inserting through the document works although the widget is read-only for the user.
    end.movePosition(QTextCursor::End);
    end.insertText(m_decoder.decode(QByteArrayView(piece.data(), qsizetype(piece.size()))));
}

QString CInfoViewer::Text() const {
    return m_text->toPlainText();
}
