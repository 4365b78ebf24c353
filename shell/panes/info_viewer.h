#pragma once

#include <QStringDecoder>
#include <QWidget>
#include <memory>

#include "shell/panes/info_entry.h"

class QLabel;
class QPlainTextEdit;

// A separate read-only window showing one information entry: its heading over its text. It
// holds the entry for as long as it is open and deletes itself when closed. File > Save As
// (Ctrl+S) writes the entry's text as it came, byte for byte; Esc closes the window.
class CInfoViewer : public QWidget {
    Q_OBJECT
public:
    CInfoViewer(std::shared_ptr<CInfoEntry> entry, QWidget* parent);

    const std::shared_ptr<CInfoEntry>& Entry() const { return m_entry; }
    // Adds what the entry received since the last call.
    void Refresh();
    QString Text() const;
    // Writes the entry's bytes to `path`; false when the file could not be written.
    bool SaveTo(const QString& path) const;
    // Asks for a file and saves there, saying so when that fails.
    void SaveAs();

private:
    std::shared_ptr<CInfoEntry> m_entry;
    QLabel* m_heading;
    QPlainTextEdit* m_text;
    std::size_t m_shownBytes;
    // Later pieces may split a character; the decoder carries it over.
    QStringDecoder m_decoder{QStringDecoder::Utf8};
};
