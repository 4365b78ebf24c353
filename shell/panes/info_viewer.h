#pragma once

#include <QStringDecoder>
#include <QWidget>
#include <memory>

#include "shell/panes/info_entry.h"

class QLabel;
class QPlainTextEdit;

// A separate read-only window showing one information entry: its heading over its text. It
// holds the entry for as long as it is open and deletes itself when closed.
class CInfoViewer : public QWidget {
    Q_OBJECT
public:
    CInfoViewer(std::shared_ptr<CInfoEntry> entry, QWidget* parent);

    const std::shared_ptr<CInfoEntry>& Entry() const { return m_entry; }
    // Adds what the entry received since the last call.
    void Refresh();
    QString Text() const;

private:
    std::shared_ptr<CInfoEntry> m_entry;
    QLabel* m_heading;
    QPlainTextEdit* m_text;
    std::size_t m_shownBytes;
    // Later pieces may split a character; the decoder carries it over.
    QStringDecoder m_decoder{QStringDecoder::Utf8};
};
