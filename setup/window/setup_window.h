#pragma once

#include <QDialog>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "setup/installer.h"
#include "setup/window/setup_pages.h"

class IProfile;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QThread;

// setup's main window: the picture at the left, one page at a time at the right, and the
// "< &Back", "&Next >" and "&Cancel" buttons. "Finish" on the last page runs the installation:
// the files are copied on a thread of their own while the window shows the gauge and stays
// responsive, and "&Cancel" (or Escape, or the close box) stops the copy after the block it is
// writing. The shortcuts and settings are then written here; the window closes and emits
// Finished.
class CSetupWindow : public QDialog {
    Q_OBJECT
public:
    struct Options {
        std::string sourceFolder;    // the distribution folder: image.lst and the licence
        std::string programsFolder;  // the applications folder; empty when there is none
        std::string destination;     // the proposed installation folder
        std::string homeFolder;      // what "~" stands for in the folder box
        std::string iconPng;         // the program's icon for its shortcut; empty for none
        IProfile* profile = nullptr; // navlo's settings, written at the end
        // Shows a message box; tests answer it themselves.
        std::function<void(QWidget* parent, const QString& text)> showMessage;
        // Asks for a folder with the given title, starting at the given one; empty when none.
        std::function<QString(QWidget* parent, const QString& title, const QString& start)>
            chooseFolder;
    };

    explicit CSetupWindow(Options options, QWidget* parent = nullptr);
    ~CSetupWindow() override;

    int PageIndex() const;

signals:
    void Finished(InstallResult result);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // "&Cancel", Escape: the window closes; while files are copied, the copy stops first.
    void reject() override;

private:
    void Back();
    void Next();
    bool CheckPage(int index);
    void ShowPage(int index);
    void Browse();
    SetupChoices Choices() const;
    void Install();
    void CancelCopy();
    void CopyDone();
    void Message(unsigned id);
    void Finish();

    class CHost;
    class CCopyHost;

    Options m_options;
    SetupPages m_pages;
    QStackedWidget* m_stack = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_cancel = nullptr;
    QProgressBar* m_gauge = nullptr;
    QLabel* m_installing = nullptr;
    bool m_installRunning = false;
    QThread* m_copier = nullptr;
    std::unique_ptr<CCopyHost> m_copyHost;
    std::atomic<bool> m_cancelRequested{false};
    InstallResult m_copyResult = InstallResult::EndedEarly;
    bool m_finished = false;
    InstallResult m_result = InstallResult::EndedEarly;
    // The wizard's values, taken from each page's box when "&Next >" leaves it.
    std::string m_email;
    std::string m_destination;
    std::string m_groupName;
    std::string m_groupFolder;
};

// The licence text of the distribution folder, or an empty text when it cannot be read.
QString ReadLicence(const std::string& sourceFolder);
