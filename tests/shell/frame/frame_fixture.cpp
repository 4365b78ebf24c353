#include "tests/shell/frame/frame_fixture.h"

#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

#include "common/settings.h"
#include "shell/views/file_list_model.h"
#include "shell/views/navlov2.h"
#include "sitemap/ftp_folder_base.h"
#include "tests/support/test_settings.h"

CFrameFixture::CFrameFixture() {
    QStandardPaths::setTestModeEnabled(true);
    // The window keeps its position and recent files in the profile below. Qt's own file
    // dialogs keep their state in the user's settings: those go to a folder of this test's own,
    // as test mode alone would share one file with every test program running beside this one.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString(m_dir.File("config")));
    m_profile =
        std::make_unique<CQSettingsProfile>(QString::fromStdString(m_dir.File("navlo.ini")));
    NavloSettings settings = TestSettings(m_dir);
    settings.showLogWindow = true;
    settings.logWindowSize = 120;
    ApplySettings(settings);
}

CFrameFixture::~CFrameFixture() = default;

std::unique_ptr<CMainFrame> CFrameFixture::NewFrame(bool compact, bool unattended) {
    return std::make_unique<CMainFrame>(
        CMainFrame::Options{compact, unattended, m_profile.get(), &m_credentials});
}

void CFrameFixture::Click(QTreeWidget* view, QTreeWidgetItem* item) {
    view->scrollToItem(item);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(item).center());
}

QTreeWidgetItem* CFrameFixture::ChildNamed(QTreeWidgetItem* parent, const char* name) {
    for (int i = 0; parent && i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == QLatin1String(name))
            return parent->child(i);
    return nullptr;
}

int CFrameFixture::RowOf(Cnavlov2* list, const char* name) {
    for (int i = 0; i < list->Model().rowCount(); ++i)
        if (list->Model().index(i, 0).data().toString() == QLatin1String(name))
            return i;
    return -1;
}

std::string CFrameFixture::CurrentName(CnavloDoc& doc) {
    std::string name;
    if (CFTP_FolderBase* folder = doc.GetCurrentFolder())
        folder->GetName(name);
    return name;
}
