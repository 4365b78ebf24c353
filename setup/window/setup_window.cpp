/*
 * Runs the wizard as a stack of pages: Next checks the page being left and stores its value, Back
 * just steps down, and Next on the last page starts the copy on a QThread. During the copy the two
 * threads share an atomic cancel flag, a message list read after the thread has ended, and a gauge
 * updated through queued calls. CopyDone then takes over on the window's thread, shows the held
 * messages, completes the installation if the copy succeeded, and ends in Finish, which emits the
 * result.
 */
#include "setup/window/setup_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QThread>
#include <QVBoxLayout>
#include <vector>

#include "common/string_table.h"
#include "setup/destination.h"
#include "setup/program_group.h"

namespace {

// The values are indexes into m_stack, so their order must match the order in which the
// constructor adds the pages.
enum Page { Welcome, Licence, Email, Folder, Group, Ready };

QString Text(unsigned id) {
    const std::string_view text = LoadString(id);
    // The length is passed along because a string_view need not end in a zero byte.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QPushButton* Button(unsigned id, const char* name, QWidget* parent) {
    auto* button = new QPushButton(Text(id), parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false); // Enter does nothing
    return button;
}

} // namespace

// The host of the work done on the window's own thread: the shortcuts and settings.
class CSetupWindow::CHost : public ISetupHost {
public:
    explicit CHost(CSetupWindow& window) : m_window(window) {}
    void ShowMessage(unsigned id) override { m_window.Message(id); }
    void ShowReport(unsigned id, const std::string& details) override {
        if (m_window.m_options.showMessage)
            m_window.m_options.showMessage(&m_window,
                                           Text(id) + "\n\n" + QString::fromStdString(details));
    }
    void SetGauge(int percent) override { m_window.m_gauge->setValue(percent); }

private:
    CSetupWindow& m_window;
};

// The host of the copy, called on the copying thread: the gauge is posted to the window, the
// messages wait until the copy has ended and the window shows them.
class CSetupWindow::CCopyHost : public ISetupHost {
public:
    explicit CCopyHost(CSetupWindow& window) : m_window(window) {}
    void ShowMessage(unsigned id) override { m_messages.push_back({id, {}}); }
    void ShowReport(unsigned id, const std::string& details) override {
        m_messages.push_back({id, details});
    }
    void SetGauge(int percent) override {
        QProgressBar* gauge = m_window.m_gauge;
        // Widgets may be touched only on the window's thread, so the value is captured and set
        // there later. With the gauge as context object, Qt drops calls still queued when the
        // gauge is destroyed.
        QMetaObject::invokeMethod(
            gauge, [gauge, percent] { gauge->setValue(percent); }, Qt::QueuedConnection);
    }
    bool Cancelled() override { return m_window.m_cancelRequested.load(); }

    // Read only once the copying thread has ended.
    struct Message {
        unsigned id;
        std::string details;
    };
    // Filled without a lock by the copying thread; the wait() in CopyDone is what makes reading it
    // on the window's thread correct.
    std::vector<Message> m_messages;

private:
    CSetupWindow& m_window;
};

QString ReadLicence(const std::string& sourceFolder) {
    QFile file(QString::fromStdString(sourceFolder + "/Licence.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The destination is read from m_options, not from the parameter, which has already been moved
// from. This relies on m_options being declared before m_destination in the class.
CSetupWindow::CSetupWindow(Options options, QWidget* parent)
    : QDialog(parent), m_options(std::move(options)),
      m_email(LoadString(IDS_SETUP_EMAIL_PLACEHOLDER)), m_destination(m_options.destination),
      m_groupName(LoadString(IDS_SETUP_SHORTCUT_PROGRAM)) {
    setWindowTitle(Text(IDS_SETUP_CAPTION));

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("picture"));
    picture->setPixmap(SetupPicture());
    picture->setAlignment(Qt::AlignTop);

    m_stack = new QStackedWidget(this);
    m_pages = BuildSetupPages({.licenceText = ReadLicence(m_options.sourceFolder),
                               .email = m_email,
                               .destination = m_destination,
                               .groupName = m_groupName,
                               .programsFolder = m_options.programsFolder},
                              m_stack);
    // This order gives each page its Page number: welcome becomes 0 and ready becomes 5.
    for (QWidget* page : {m_pages.welcome, m_pages.licence, m_pages.email, m_pages.folder,
                          m_pages.group, m_pages.ready})
        m_stack->addWidget(page);
    connect(m_pages.browse, &QPushButton::clicked, this, &CSetupWindow::Browse);

    m_installing = new QLabel(Text(IDS_SETUP_INSTALLING), this);
    m_installing->setObjectName(QStringLiteral("installing"));
    m_installing->setWordWrap(true);
    m_installing->hide();
    m_gauge = new QProgressBar(this);
    m_gauge->setObjectName(QStringLiteral("gauge"));
    m_gauge->setRange(0, 100);
    m_gauge->hide();

    m_back = Button(IDS_SETUP_BACK, "back", this);
    m_next = Button(IDS_SETUP_NEXT, "next", this);
    m_cancel = Button(IDS_SETUP_CANCEL, "cancel", this);
    m_back->setEnabled(false);
    connect(m_back, &QPushButton::clicked, this, &CSetupWindow::Back);
    connect(m_next, &QPushButton::clicked, this, &CSetupWindow::Next);
    // Cancel goes to reject, the same path QDialog takes for Escape, so both stop a running copy
    // in the same way.
    connect(m_cancel, &QPushButton::clicked, this, &CSetupWindow::reject);

    auto* right = new QVBoxLayout;
    right->addWidget(m_stack, 1);
    right->addWidget(m_installing);
    right->addWidget(m_gauge);
    right->addStretch(0);
    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_back);
    buttons->addWidget(m_next);
    buttons->addSpacing(12);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    resize(600, 380);
}

CSetupWindow::~CSetupWindow() {
    // m_copier is set from Install until CopyDone. The thread's function uses this window and
    // m_copyHost, so the destructor has to block until it has ended, before the members go.
    if (m_copier) {
        m_cancelRequested = true;
        m_copier->wait();
    }
}

int CSetupWindow::PageIndex() const {
    return m_stack->currentIndex();
}

void CSetupWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return; // Enter does nothing; Escape still closes through QDialog
    QDialog::keyPressEvent(event);
}

void CSetupWindow::closeEvent(QCloseEvent* event) {
    if (m_installRunning) {
        event->ignore(); // the copy stops first, then the window closes
        CancelCopy();
        return;
    }
    event->accept();
    Finish();
}

void CSetupWindow::reject() {
    if (m_installRunning)
        CancelCopy();
    else
        Finish();
}

// Reached from Cancel, the close box and the end of an installation; m_finished makes sure that
// the signal goes out once even if several of them happen.
void CSetupWindow::Finish() {
    hide();
    if (m_finished)
        return;
    m_finished = true;
    emit Finished(m_result);
}

void CSetupWindow::Back() {
    const int index = PageIndex();
    if (index == Welcome)
        return;
    // The last page shows the finish label on Next, so going from page 5 to page 4 has to restore
    // the usual one.
    if (index == Ready)
        m_next->setText(Text(IDS_SETUP_NEXT));
    ShowPage(index - 1);
    if (index - 1 == Welcome)
        m_back->setEnabled(false);
}

void CSetupWindow::Next() {
    const int index = PageIndex();
    // A refused page stays in view, with its message already shown by CheckPage.
    if (!CheckPage(index))
        return;
    if (index == Ready) {
        Install();
        return;
    }
    m_back->setEnabled(true);
    ShowPage(index + 1);
    if (index + 1 == Ready)
        m_next->setText(Text(IDS_SETUP_FINISH));
}

// Takes the page's value into the member that Choices() reads later, and returns false after
// showing a message when the value is refused. Pages without a rule, Welcome and Ready, pass.
// Going back and then forward again runs the check anew, so a changed box replaces the earlier
// value.
bool CSetupWindow::CheckPage(int index) {
    switch (index) {
    case Licence:
        if (!m_pages.licenceAccept->isChecked()) {
            Message(IDS_SETUP_LICENCE_REFUSED);
            return false;
        }
        return true;
    case Email:
        m_email = m_pages.emailBox->text().toStdString();
        if (m_email.empty()) {
            Message(IDS_SETUP_EMAIL_MISSING);
            return false;
        }
        return true;
    case Folder: {
        // The box keeps the text as typed; the installation takes the absolute folder. A
        // relative path is refused: the wizard's current directory is nobody's choice.
        const DestinationCheck folder =
            ResolveDestination(m_pages.folderBox->text().toStdString(), m_options.homeFolder, {});
        // The folder, or its nearest existing parent when it is still to be made, must take
        // the files: better said here than after the first file failed.
        const unsigned message =
            folder.message != 0 ? folder.message : CheckDestinationWritable(folder.folder);
        // Zero means no objection. Writability is tested only when the path resolved, so the first
        // problem found is the one shown.
        if (message != 0) {
            Message(message);
            return false;
        }
        m_destination = folder.folder;
        return true;
    }
    case Group: {
        m_groupName = m_pages.groupBox->text().toStdString();
        // The tree's selection is the place below the programs folder and the box gives the name;
        // the resulting folder is kept for the shortcuts.
        const ProgramGroupCheck check = CheckProgramGroup(
            m_options.programsFolder, SelectedMenuPath(*m_pages.groupTree), m_groupName);
        if (!check.accepted) {
            Message(check.message);
            return false;
        }
        m_groupFolder = check.groupFolder;
        return true;
    }
    default:
        return true;
    }
}

void CSetupWindow::ShowPage(int index) {
    m_stack->setCurrentIndex(index);
}

void CSetupWindow::Browse() {
    if (!m_options.chooseFolder)
        return;
    const QString chosen =
        m_options.chooseFolder(this, Text(IDS_SETUP_BROWSE_TITLE), m_pages.folderBox->text());
    // An empty answer means that no folder was chosen, and the box keeps its text.
    if (!chosen.isEmpty())
        m_pages.folderBox->setText(chosen);
}

void CSetupWindow::Message(unsigned id) {
    if (m_options.showMessage)
        m_options.showMessage(this, Text(id));
}

// Built twice, once for the copy and once for the completion. Both get the same values, because
// Install hides the pages and disables Back and Next in between.
SetupChoices CSetupWindow::Choices() const {
    return {.sourceFolder = m_options.sourceFolder,
            .destination = m_destination,
            .email = m_email,
            .programsFolder = m_options.programsFolder,
            .groupFolder = m_groupFolder,
            .iconPng = m_options.iconPng};
}

void CSetupWindow::Install() {
    m_stack->hide();
    m_back->setEnabled(false);
    m_next->setEnabled(false);
    m_installing->show();
    m_gauge->show();

    // Set before the thread starts, so that from here on a close request or Cancel asks the copy
    // to stop instead of finishing the window.
    m_installRunning = true;
    m_copyHost = std::make_unique<CCopyHost>(*this);
    const SetupChoices choices = Choices();
    // The choices are captured by value, so the thread does not read the wizard's members. Its
    // result goes to m_copyResult, which the window reads after the thread has ended.
    m_copier = QThread::create([this, choices] { m_copyResult = CopyFiles(choices, *m_copyHost); });
    // Connected before start(), so that even a very short copy cannot end unnoticed. The signal
    // comes from the copying thread and the window lives on another, so Qt queues CopyDone to the
    // window's thread.
    connect(m_copier, &QThread::finished, this, &CSetupWindow::CopyDone);
    m_copier->start();
}

void CSetupWindow::CancelCopy() {
    // exchange returns the previous value, so a second request finds true and leaves. The copy is
    // only asked to stop here; the window closes later, through CopyDone.
    if (m_cancelRequested.exchange(true))
        return;
    m_cancel->setEnabled(false);
    m_installing->setText(Text(IDS_SETUP_CANCELLING));
}

void CSetupWindow::CopyDone() {
    // The finished signal is emitted just before the thread really ends, and deleting a running
    // QThread is fatal, so wait() must come before delete. It also makes the messages and
    // m_copyResult ready to read.
    m_copier->wait();
    delete m_copier;
    m_copier = nullptr;
    CHost host(*this);
    for (const CCopyHost::Message& message : m_copyHost->m_messages)
        if (message.details.empty())
            host.ShowMessage(message.id);
        else
            host.ShowReport(message.id, message.details);
    InstallResult result = m_copyResult;
    if (result == InstallResult::Completed) {
        // The completion runs on the window's own thread and does not consult the cancel flag, so
        // Cancel is switched off first.
        m_cancel->setEnabled(false);
        result = CompleteInstallation(Choices(), *m_options.profile, host);
    }
    // Cleared only after the messages and the completion: a close request handled by a message
    // box's event loop must not reach Finish before m_result is set.
    m_installRunning = false;
    m_result = result;
    Finish();
}
