/*
 * Chooses the icon and type text for one site-map object and passes both to the properties sheet.
 * Servers, folders and folder links get a fixed tree picture and no type text; a file borrows both
 * from its row in the list model.
 */
#include <QIcon>

#include "shell/dialogs/sheet_file.h"
#include "shell/frame/main_frame.h"
#include "shell/views/file_list_model.h"
#include "shell/views/navlov2.h"
#include "shell/views/tree_images.h"
#include "sitemap/ftp_file_base.h"
#include "sitemap/tree_control.h"

bool CMainFrame::ShowProperties(CFTP_Node* object, std::string& description) {
    QIcon icon;
    QString fileType;
    switch (object->GetType()) {
    case NODE_SERVER:
        icon = QIcon(TreeImagePixmap(TreeImage::kServer));
        break;
    case NODE_FOLDER:
        icon = QIcon(TreeImagePixmap(TreeImage::kFolder));
        break;
    case NODE_FOLDER_LINK:
        icon = QIcon(TreeImagePixmap(TreeImage::kLink));
        break;
    default: {
        // A file: the picture and type its row in the file list shows.
        CFileListModel& model = m_list->Model();
        const int row = model.RowOf(static_cast<CFTP_FileBase*>(object));
        // A negative row means the model does not show the file, and the sheet then opens with a
        // null icon and an empty type.
        if (row >= 0) {
            icon = model.data(model.index(row, CFileListModel::kName), Qt::DecorationRole)
                       .value<QIcon>();
            fileType = model.TypeNameAt(row);
        }
        break;
    }
    }
    return RunPropertiesSheet(this, *m_doc, object, icon, fileType, description);
}
