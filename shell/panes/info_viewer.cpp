#include "shell/panes/info_viewer.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QVBoxLayout>

#include "common/string_table.h"

CInfoViewer::CInfoViewer(std::shared_ptr<CInfoEntry> entry, QWidget* parent)
    : QWidget(parent, Qt::Window), m_entry(std::move(entry)), m_heading(new QLabel(this)),
      m_text(new QPlainTextEdit(this)), m_shownBytes(m_entry->RawText().size()) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromUtf8(LoadString(IDS_PANE_VIEWER_TITLE)));
    m_heading->setFont(CInfoEntry::HeadingFont());
    m_heading->setText(m_entry->HeadingLines().join(QLatin1Char('\n')).trimmed());
    m_heading->setVisible(!m_heading->text().isEmpty());
    m_text->setReadOnly(true);
    m_text->setFont(CInfoEntry::BodyFont());
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setPlainText(m_entry->ViewerText());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_heading);
    layout->addWidget(m_text);
}

void CInfoViewer::Refresh() {
    const std::string_view raw = m_entry->RawText();
    if (raw.size() <= m_shownBytes)
        return;
    const std::string_view piece = raw.substr(m_shownBytes);
    m_shownBytes = raw.size();
    // Appending keeps a long file arriving in many pieces from being laid out again each time.
    QTextCursor end(m_text->document());
    end.movePosition(QTextCursor::End);
    end.insertText(m_decoder.decode(QByteArrayView(piece.data(), qsizetype(piece.size()))));
}

QString CInfoViewer::Text() const {
    return m_text->toPlainText();
}
