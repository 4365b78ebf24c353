/*
 * Makes the drag data for files of the list and runs the drag from their view. Each file is
 * described by its folder's URL, name and size, and no contents are fetched while the data is
 * built. The data is given a pointer to this object's own fetcher, which later checks those URLs
 * against the document's server, so this object has to outlive the data.
 */
#include "shell/views/file_list_drag.h"

#include <QAbstractItemView>
#include <QCursor>
#include <QIcon>

#include "common/ftp_url.h"
#include "document/navlo_doc.h"
#include "shell/shared/file_drag.h"
#include "shell/shared/file_group_source.h"
#include "sitemap/ftp_directory.h"

// m_fetcher is a member and also a QObject child of this. Members are destroyed before the QObject
// base, so it has left the child list by the time the base deletes its children.
CFileListDrag::CFileListDrag(CnavloDoc& doc, std::function<bool()> isRecording, QObject* parent)
    : QObject(parent), m_doc(doc), m_isRecording(std::move(isRecording)), m_fetcher(doc, this) {}

std::string CFileListDrag::FolderUrl(const CFTP_FileBase& file) const {
    const CFTP_Server* server = m_doc.GetServer();
    if (server == nullptr || file.GetParent() == nullptr)
        return {};
    // The fetcher refuses a URL whose host or port differs from these settings, so both are taken
    // from here.
    const ServerSettings& settings = server->Settings();
    // The port is part of where the file lies: a server on another port is another server.
    FtpUrl url{settings.address, static_cast<std::uint16_t>(settings.port), {}};
    file.GetParent()->GetPath(url.path);
    if (m_doc.Protocol() == ServerProtocol::Sftp) {
        url.scheme = UrlScheme::Sftp;
        return FormatRemoteUrl(url);
    }
    return FormatFtpUrl(url);
}

std::unique_ptr<CFileGroupSource>
CFileListDrag::MakeData(const std::vector<CFTP_FileBase*>& files) {
    // An empty m_isRecording counts as not recording.
    if (files.empty() || m_doc.GetServer() == nullptr || (m_isRecording && m_isRecording()))
        return nullptr;
    auto data = std::make_unique<CFileGroupSource>();
    // The room must be made first: adding at an index beyond the count is refused.
    data->SetFileCount(files.size());
    for (std::size_t i = 0; i < files.size(); ++i)
        data->AddFileInFolder(i, FolderUrl(*files[i]), files[i]->Name(), files[i]->GetSize());
    data->SetFetcher(&m_fetcher);
    return data;
}

void CFileListDrag::Start(QAbstractItemView* view, const std::vector<CFTP_FileBase*>& files) {
    std::unique_ptr<CFileGroupSource> data = MakeData(files);
    if (!data)
        return;
    QPixmap image;
    QPoint hotspot;
    // indexAt and visualRect work in viewport coordinates, so the cursor is mapped to the
    // viewport, not to the view.
    const QPoint cursor = view->viewport()->mapFromGlobal(QCursor::pos());
    QModelIndex row = view->indexAt(cursor);
    if (!row.isValid())
        row = view->currentIndex();
    if (row.isValid()) {
        const QModelIndex name = row.siblingAtColumn(0);
        // The model gives an icon only in the name column, whichever column the cursor is over.
        const QIcon icon = name.data(Qt::DecorationRole).value<QIcon>();
        image = icon.pixmap(view->iconSize().isValid() ? view->iconSize() : QSize(32, 32));
        // The cursor keeps its place in the row's icon, within the image.
        const QPoint offset = cursor - view->visualRect(name).topLeft();
        // With a 16 by 16 icon, an offset of (40, 5) becomes (15, 5). The inner max keeps the
        // upper bound at 0 for an empty image, as clamp needs a bound not below the lower one.
        hotspot = QPoint(std::clamp(offset.x(), 0, std::max(0, image.width() - 1)),
                         std::clamp(offset.y(), 0, std::max(0, image.height() - 1)));
    }
    ExecFileDrag(view, data.release(), image, hotspot);
}
