#include "shell/dialogs/page_system_general.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/settings.h"
#include "shell/dialogs/dialog_support.h"

namespace {

// The user picks just a folder for the log, so LogFileInFolder supplies this fixed name.
constexpr const char* kLogFileName = "ftp.log";

// The parent owns the edit. The value is read as UTF-8, and toStdString in CopyTo turns it back to
// UTF-8, so a path with non-ASCII letters survives the round trip.
QLineEdit* AddLineEdit(QWidget* parent, const char* name, const std::string& value) {
    auto* edit = new QLineEdit(QString::fromStdString(value), parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

} // namespace

CPageSystemGeneral::CPageSystemGeneral(QWidget* parent) : CSystemPage(parent) {
    const NavloSettings& settings = Settings();

    // The folders and the log file change only through their Browse buttons.
    m_serverDirectory = AddLineEdit(this, "serverDirectory", settings.serverDirectory);
    m_downloadDirectory = AddLineEdit(this, "downloadDirectory", settings.downloadDirectory);
    m_logFile = AddLineEdit(this, "logFile", settings.logFile);
    for (QLineEdit* edit : {m_serverDirectory, m_downloadDirectory, m_logFile})
        edit->setReadOnly(true);
    auto* browseServer = new QPushButton(TableText(IDS_OPT_BROWSE), this);
    browseServer->setObjectName(QStringLiteral("browseServerDirectory"));
    auto* browseDownload = new QPushButton(TableText(IDS_OPT_BROWSE), this);
    browseDownload->setObjectName(QStringLiteral("browseDownloadDirectory"));
    m_browseLogFile = new QPushButton(TableText(IDS_OPT_BROWSE), this);
    m_browseLogFile->setObjectName(QStringLiteral("browseLogFile"));

    m_logToFile = new QCheckBox(TableText(IDS_OPT_LOG_TO_FILE), this);
    m_logToFile->setObjectName(QStringLiteral("logToFile"));
    m_logToFile->setChecked(settings.logToFile);
    m_showLogWindow = new QCheckBox(TableText(IDS_OPT_SHOW_LOG_WINDOW), this);
    m_showLogWindow->setObjectName(QStringLiteral("showLogWindow"));
    m_showLogWindow->setChecked(settings.showLogWindow);
    m_confirmDeletes = new QCheckBox(TableText(IDS_OPT_CONFIRM_DELETES), this);
    m_confirmDeletes->setObjectName(QStringLiteral("confirmDeletes"));
    m_confirmDeletes->setChecked(settings.confirmDeletes);
    m_logSize = AddLineEdit(this, "logSize", std::to_string(settings.logWindowSize));
    m_logSize->setMaximumWidth(DialogUnitsX(this, 40));

    auto* actions = new QGroupBox(TableText(IDS_OPT_LEFT_DOUBLE_CLICK), this);
    m_doubleClickAction = new QButtonGroup(this);
    auto* actionLayout = new QVBoxLayout(actions);
    const std::pair<unsigned, const char*> actionButtons[] = {
        {IDS_OPT_RETRIEVE_AND_LAUNCH, "retrieveAndLaunch"},
        {IDS_OPT_TAG_UNTAG_FILE, "tagUntag"},
        {IDS_OPT_RETRIEVE_AND_VIEW, "retrieveAndView"},
    };
    for (int id = 0; id < 3; ++id) {
        auto* button = new QRadioButton(TableText(actionButtons[id].first), actions);
        button->setObjectName(QString::fromLatin1(actionButtons[id].second));
        m_doubleClickAction->addButton(button, id);
        actionLayout->addWidget(button);
    }
    if (QAbstractButton* button = m_doubleClickAction->button(settings.leftDoubleClickAction))
        button->setChecked(true);

    auto* launch = new QGroupBox(TableText(IDS_OPT_NO_PROGRAM_LAUNCH), this);
    m_launchExecutable =
        AddLineEdit(launch, "defaultLaunchExecutable", settings.defaultLaunchExecutable);
    (new QVBoxLayout(launch))->addWidget(m_launchExecutable);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(TableText(IDS_OPT_DEFAULT_SERVER_DIRECTORY), this), 0, 0, 1, 2);
    grid->addWidget(m_serverDirectory, 1, 0);
    grid->addWidget(browseServer, 1, 1);
    grid->addWidget(new QLabel(TableText(IDS_OPT_DEFAULT_DOWNLOAD_DIRECTORY), this), 2, 0, 1, 2);
    grid->addWidget(m_downloadDirectory, 3, 0);
    grid->addWidget(browseDownload, 3, 1);
    grid->addWidget(m_logToFile, 4, 0, 1, 2);
    grid->addWidget(m_logFile, 5, 0);
    grid->addWidget(m_browseLogFile, 5, 1);
    auto* logWindow = new QHBoxLayout;
    logWindow->addWidget(m_showLogWindow);
    logWindow->addSpacing(DialogUnitsX(this, 12));
    auto* logSizeLabel = new QLabel(TableText(IDS_OPT_LOG_SIZE), this);
    logSizeLabel->setBuddy(m_logSize);
    logWindow->addWidget(logSizeLabel);
    logWindow->addWidget(m_logSize);
    logWindow->addWidget(new QLabel(TableText(IDS_OPT_LINES), this));
    logWindow->addStretch(1);
    grid->addLayout(logWindow, 6, 0, 1, 2);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(actions);
    bottom->addWidget(launch, 1, Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(bottom);
    layout->addWidget(m_confirmDeletes);
    layout->addStretch(1);

    connect(browseServer, &QPushButton::clicked, this, [this] {
        const QString folder = ChooseFolder(m_serverDirectory->text());
        if (!folder.isEmpty()) {
            m_serverDirectory->setText(folder);
            MarkModified();
        }
    });
    connect(browseDownload, &QPushButton::clicked, this, [this] {
        const QString folder = ChooseFolder(m_downloadDirectory->text());
        if (!folder.isEmpty()) {
            m_downloadDirectory->setText(folder);
            MarkModified();
        }
    });
    connect(m_browseLogFile, &QPushButton::clicked, this, [this] {
        const QString folder = ChooseFolder(QFileInfo(m_logFile->text()).path());
        if (!folder.isEmpty()) {
            m_logFile->setText(LogFileInFolder(folder));
            MarkModified();
        }
    });
    for (QCheckBox* box : {m_logToFile, m_showLogWindow}) {
        connect(box, &QCheckBox::clicked, this, [this] {
            UpdateEnabling();
            MarkModified();
        });
    }
    connect(m_doubleClickAction, &QButtonGroup::idClicked, this, [this] { MarkModified(); });
    connect(m_confirmDeletes, &QCheckBox::clicked, this, [this] { MarkModified(); });
    for (QLineEdit* edit : {m_logSize, m_launchExecutable})
        connect(edit, &QLineEdit::textEdited, this, [this] { MarkModified(); });
    UpdateEnabling();
}

QString CPageSystemGeneral::LogFileInFolder(const QString& folder) {
    const QString name = QString::fromLatin1(kLogFileName);
    // Both forms lead to one slash: "/tmp" gives "/tmp/ftp.log", and the root "/" gives
    // "/ftp.log".
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

QString CPageSystemGeneral::ChooseFolder(const QString& start) {
    return QFileDialog::getExistingDirectory(this, TableText(IDS_SELECT_FOLDER), start);
}

// Disabling blocks input but keeps the contents. CopyTo still stores the log file's path while
// logging to a file is off, so the path is there again when it is switched back on.
void CPageSystemGeneral::UpdateEnabling() {
    m_logFile->setEnabled(m_logToFile->isChecked());
    m_browseLogFile->setEnabled(m_logToFile->isChecked());
    m_logSize->setEnabled(m_showLogWindow->isChecked());
}

std::optional<PageRefusal> CPageSystemGeneral::Check() const {
    int size = 0;
    // The text must parse before its range means anything, so a refusal from ReadCount is returned
    // first and `size` is not looked at. An empty result from Check tells the sheet that the page
    // is acceptable.
    if (auto refusal = ReadCount(m_logSize, size))
        return refusal;
    return CheckRange(m_logSize, size, kMinLogWindowSize, kMaxLogWindowSize);
}

void CPageSystemGeneral::CopyTo(NavloSettings& settings) const {
    settings.serverDirectory = m_serverDirectory->text().toStdString();
    settings.downloadDirectory = m_downloadDirectory->text().toStdString();
    settings.logToFile = m_logToFile->isChecked();
    settings.logFile = m_logFile->text().toStdString();
    settings.showLogWindow = m_showLogWindow->isChecked();
    ReadCount(m_logSize, settings.logWindowSize);
    if (m_doubleClickAction->checkedId() >= 0)
        settings.leftDoubleClickAction = m_doubleClickAction->checkedId();
    settings.defaultLaunchExecutable = m_launchExecutable->text().toStdString();
    settings.confirmDeletes = m_confirmDeletes->isChecked();
}
