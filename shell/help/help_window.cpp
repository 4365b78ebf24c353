/*
 * Shows the built-in help pages in a browser whose history drives the Back and Forward buttons.
 * Requests enter through ShowTopic: HasPage decides between loading the page and a plain message,
 * and PlaceOnScreen runs first if the window is not yet visible. HasPage and CurrentPage both drop
 * the anchor through PageFile.
 */
#include "shell/help/help_window.h"

#include <QAction>
#include <QFile>
#include <QScreen>
#include <QStyle>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "shell/table_text.h"

namespace {

constexpr const char* kPageFolder = ":/help/";

// Keeps what stands before the first '#': "index.html#top" gives "index.html", and "#top" alone
// gives an empty string.
QString PageFile(const QString& page) {
    return page.section(QLatin1Char('#'), 0, 0);
}

} // namespace

CHelpWindow::CHelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("helpWindow"));
    setWindowTitle(TableText(IDS_HELP_TITLE));
    resize(640, 520);

    m_browser = new QTextBrowser(this);
    m_browser->setSearchPaths({QString::fromLatin1(kPageFolder)});
    // Links to other sites open in the desktop's browser, never in here.
    m_browser->setOpenExternalLinks(true);

    auto* tools = new QToolBar(this);
    m_back = tools->addAction(style()->standardIcon(QStyle::SP_ArrowBack), TableText(IDS_HELP_BACK),
                              m_browser, &QTextBrowser::backward);
    m_forward = tools->addAction(style()->standardIcon(QStyle::SP_ArrowForward),
                                 TableText(IDS_HELP_FORWARD), m_browser, &QTextBrowser::forward);
    QAction* contents =
        tools->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon),
                         TableText(IDS_HELP_CONTENTS), this, [this] { ShowTopic(IndexPage()); });
    m_back->setShortcut(QKeySequence::Back);
    m_forward->setShortcut(QKeySequence::Forward);
    contents->setShortcut(Qt::ALT | Qt::Key_Home);
    m_back->setEnabled(false);
    m_forward->setEnabled(false);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QAction::setEnabled);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tools);
    layout->addWidget(m_browser, 1);
}

bool CHelpWindow::HasPage(const QString& page) {
    const QString file = PageFile(page);
    // An empty name would test the folder itself and a slash could lead out of it, so both are
    // refused before the lookup. The anchor is already gone, so a slash in it does not matter.
    return !file.isEmpty() && !file.contains(QLatin1Char('/')) &&
           QFile::exists(QString::fromLatin1(kPageFolder) + file);
}

void CHelpWindow::ShowTopic(const QString& page) {
    if (HasPage(page)) {
        m_browser->setSource(QUrl(page));
    } else {
        m_browser->setPlainText(
            QString::fromStdString(FormatString(IDS_HELP_NOT_FOUND, {page.toStdString()})));
    }
    // A window that is already open stays where the user has moved it.
    if (!isVisible())
        PlaceOnScreen();
    show();
    raise();
    activateWindow();
}

void CHelpWindow::PlaceOnScreen() {
    // Over the middle of the window it is asked from, and wholly on that window's screen.
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    QScreen* screen = owner ? owner->screen() : this->screen();
    if (screen == nullptr)
        return;
    const QRect room = screen->availableGeometry();
    // Cutting the size to the screen first keeps each clamp's upper bound from falling below its
    // lower one, which std::clamp does not allow.
    QRect placed(QPoint(0, 0), size().boundedTo(room.size()));
    placed.moveCenter(owner ? owner->frameGeometry().center() : room.center());
    // right() is the last pixel inside, hence the + 1: with a room from 0 to 1919, a window 640
    // wide starts at 1280 at most.
    placed.moveLeft(std::clamp(placed.left(), room.left(), room.right() + 1 - placed.width()));
    placed.moveTop(std::clamp(placed.top(), room.top(), room.bottom() + 1 - placed.height()));
    setGeometry(placed);
}

QString CHelpWindow::CurrentPage() const {
    return PageFile(m_browser->source().toString());
}
