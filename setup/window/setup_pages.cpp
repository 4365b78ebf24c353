/*
 * Builds the widgets of the wizard's pages, reads the chosen menu folder back from the group tree
 * and paints the side picture. BuildSetupPages fills each page from the given values and returns
 * plain pointers, while Qt's parent chain owns the widgets. The tree carries each folder name
 * twice, once as text for display and once as raw bytes under kNameRole. AddFolders stores those
 * bytes and SelectedMenuPath reads them, so a path never depends on what the user sees.
 */
#include "setup/window/setup_pages.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/string_table.h"
#include "setup/program_group.h"

namespace {

// The folder's own name is kept on each item: the display name may be a stand-in.
constexpr int kNameRole = Qt::UserRole;

QString Text(unsigned id) {
    return QString::fromUtf8(LoadString(id).data(), static_cast<qsizetype>(LoadString(id).size()));
}

QLabel* Paragraph(unsigned id, QWidget* parent) {
    auto* label = new QLabel(Text(id), parent);
    label->setWordWrap(true);
    return label;
}

// Makes an empty page and hands its layout back through the reference, so BuildSetupPages can
// reuse one layout variable from page to page. The layout belongs to the page, and setting the
// variable to the next page's layout loses nothing.
QWidget* Page(QWidget* parent, const char* name, QVBoxLayout*& layout) {
    auto* page = new QWidget(parent);
    page->setObjectName(QLatin1String(name));
    layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    return page;
}

// Tests by a round trip whether a folder name is valid UTF-8. A byte such as 0xFF decodes to
// U+FFFD, which encodes back as the three bytes EF BF BD, so the strings differ and the
// unknown-name text is shown instead.
QString DisplayName(const std::string& name) {
    const QString text = QString::fromStdString(name);
    return text.toStdString() == name ? text : Text(IDS_SETUP_UNKNOWN);
}

// Adds one level of folders below parent and calls itself for the children, so the tree gets the
// nesting of the MenuFolder list. A folder without children ends the recursion, because its loop
// has nothing to visit.
void AddFolders(QTreeWidgetItem* parent, const std::vector<MenuFolder>& folders,
                const QIcon& icon) {
    for (const MenuFolder& folder : folders) {
        auto* item = new QTreeWidgetItem(parent, {DisplayName(folder.name)});
        item->setIcon(0, icon);
        // Kept as bytes rather than as a QString, since decoding would damage a name that isn't
        // valid UTF-8 and the path built from it would no longer match the folder.
        item->setData(0, kNameRole, QByteArray::fromStdString(folder.name));
        AddFolders(item, folder.children, icon);
    }
}

} // namespace

SetupPages BuildSetupPages(const SetupPageValues& values, QWidget* parent) {
    SetupPages pages;
    QVBoxLayout* layout = nullptr;

    pages.welcome = Page(parent, "welcomePage", layout);
    layout->addWidget(Paragraph(IDS_SETUP_WELCOME, pages.welcome));
    layout->addStretch();

    pages.licence = Page(parent, "licencePage", layout);
    layout->addWidget(Paragraph(IDS_SETUP_LICENCE_PROMPT, pages.licence));
    auto* licence = new QTextBrowser(pages.licence);
    licence->setObjectName(QStringLiteral("licenceText"));
    licence->setPlainText(values.licenceText);
    layout->addWidget(licence, 1);
    pages.licenceAccept = new QCheckBox(Text(IDS_SETUP_LICENCE_ACCEPT), pages.licence);
    pages.licenceAccept->setObjectName(QStringLiteral("licenceAccept"));
    layout->addWidget(pages.licenceAccept);

    pages.email = Page(parent, "emailPage", layout);
    layout->addWidget(Paragraph(IDS_SETUP_EMAIL_PROMPT, pages.email));
    pages.emailBox = new QLineEdit(QString::fromStdString(values.email), pages.email);
    pages.emailBox->setObjectName(QStringLiteral("email"));
    layout->addWidget(pages.emailBox);
    layout->addStretch();

    pages.folder = Page(parent, "folderPage", layout);
    layout->addWidget(Paragraph(IDS_SETUP_FOLDER_PROMPT, pages.folder));
    auto* row = new QHBoxLayout;
    pages.folderBox = new QLineEdit(QString::fromStdString(values.destination), pages.folder);
    pages.folderBox->setObjectName(QStringLiteral("folder"));
    pages.browse = new QPushButton(Text(IDS_SETUP_BROWSE), pages.folder);
    pages.browse->setObjectName(QStringLiteral("browse"));
    // Inside a QDialog a push button is auto-default unless told otherwise, and Enter in the
    // folder box could then press it and open the folder chooser.
    pages.browse->setAutoDefault(false);
    row->addWidget(pages.folderBox, 1);
    row->addWidget(pages.browse);
    layout->addLayout(row);
    layout->addStretch();

    pages.group = Page(parent, "groupPage", layout);
    layout->addWidget(new QLabel(Text(IDS_SETUP_GROUP_PROMPT), pages.group));
    pages.groupBox = new QLineEdit(QString::fromStdString(values.groupName), pages.group);
    pages.groupBox->setObjectName(QStringLiteral("group"));
    layout->addWidget(pages.groupBox);
    layout->addWidget(Paragraph(IDS_SETUP_GROUP_NEW, pages.group));
    layout->addWidget(Paragraph(IDS_SETUP_GROUP_EMPTY, pages.group));
    pages.groupTree = new QTreeWidget(pages.group);
    pages.groupTree->setObjectName(QStringLiteral("groupTree"));
    pages.groupTree->setHeaderHidden(true);
    auto* root = new QTreeWidgetItem(pages.groupTree, {Text(IDS_SETUP_PROGRAMS)});
    const QIcon folderIcon = pages.groupTree->style()->standardIcon(QStyle::SP_DirIcon);
    root->setIcon(0, folderIcon);
    // Without a programs folder nothing is read from disk and the tree shows its root alone, which
    // can still be selected.
    if (!values.programsFolder.empty())
        AddFolders(root, ReadMenuFolders(values.programsFolder), folderIcon);
    root->setExpanded(true);
    // Starting on the root makes SelectedMenuPath return an empty path until the user picks a
    // folder.
    pages.groupTree->setCurrentItem(root);
    layout->addWidget(pages.groupTree, 1);

    pages.ready = Page(parent, "readyPage", layout);
    layout->addWidget(Paragraph(IDS_SETUP_READY, pages.ready));
    layout->addWidget(Paragraph(IDS_SETUP_READY_NOTE, pages.ready));
    layout->addStretch();
    return pages;
}

// Walks from the current item up to the root and puts each name in front of what it has so far.
// With "Tools" selected inside "Internet", path is first "Tools", then "Internet/Tools". The loop
// stops at the item that has no parent, so the root's translated caption never enters the path.
std::string SelectedMenuPath(const QTreeWidget& tree) {
    std::string path;
    for (const QTreeWidgetItem* item = tree.currentItem(); item && item->parent();
         item = item->parent()) {
        const std::string name = item->data(0, kNameRole).toByteArray().toStdString();
        path = path.empty() ? name : name + "/" + path;
    }
    return path;
}

QPixmap SetupPicture() {
    // A new pixmap has undefined contents; the gradient below covers its whole area before
    // anything else is drawn.
    QPixmap picture(120, 240);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 0, 240);
    sky.setColorAt(0, QColor(0x10, 0x2a, 0x5c));
    sky.setColorAt(1, QColor(0x2f, 0x8f, 0x9d));
    painter.fillRect(picture.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    // Folders climbing towards a server, the program's trade.
    painter.setPen(Qt::NoPen);
    // Each step moves 20 right and 34 up and adds 30 to the opacity: the first folder is at (14,
    // 190) with alpha 150, the last at (74, 88) with alpha 240. The last one ends at x = 108,
    // inside the width of 120.
    for (int i = 0; i < 4; ++i) {
        painter.setBrush(QColor(0xf2, 0xc1, 0x4e, 150 + 30 * i));
        const int x = 14 + 20 * i;
        const int y = 190 - 34 * i;
        painter.drawRoundedRect(x, y, 34, 24, 3, 3);
        // The folder's tab: it starts 4 above the body and is 6 high, so it overlaps the body by 2
        // and leaves no gap.
        painter.drawRect(x, y - 4, 14, 6);
    }
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    font.setPointSize(13);
    painter.setFont(font);
    painter.drawText(QRect(0, 12, 120, 50), Qt::AlignHCenter | Qt::TextWordWrap,
                     QStringLiteral("Ostrello FTP"));
    return picture;
}
