#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/views/document_file_fetcher.h"

class CFileGroupSource;
class CFTP_FileBase;
class CnavloDoc;
class QAbstractItemView;

// An item view of the file list whose drags are the file list's own: the view's drag detection
// (press on a selected row, move) calls `onStartDrag` instead of dragging the model's data.
template <class View> class CDragSourceView : public View {
public:
    explicit CDragSourceView(QWidget* parent) : View(parent) {}

    std::function<void()> onStartDrag;

protected:
    void startDrag(Qt::DropActions) override {
        if (onStartDrag)
            onStartDrag();
    }
};

// The file list as a drag source: the selected files go to the desktop, fetched by the
// document when the drop target asks for their contents. The document must outlive this.
class CFileListDrag : public QObject {
    Q_OBJECT

public:
    CFileListDrag(CnavloDoc& doc, std::function<bool()> isRecording, QObject* parent = nullptr);

    // "ftp://host[:port]" + the folder's path: the URL of the folder `file` lies in.
    std::string FolderUrl(const CFTP_FileBase& file) const;
    // The drag data for `files` in this order, fetched through Fetcher(); null when there is
    // nothing to drag (no file, no server, or a macro is being recorded).
    std::unique_ptr<CFileGroupSource> MakeData(const std::vector<CFTP_FileBase*>& files);
    // Drags the selected `files` out of `view`, with the icon of the row under the cursor.
    void Start(QAbstractItemView* view, const std::vector<CFTP_FileBase*>& files);

    CDocumentFileFetcher& Fetcher() { return m_fetcher; }

private:
    CnavloDoc& m_doc;
    std::function<bool()> m_isRecording;
    CDocumentFileFetcher m_fetcher;
};
