#pragma once

#include <QString>
#include <QWidget>

class QTextBrowser;
class QAction;

// navlo's help: the pages built into the program, in a window of their own with Back, Forward
// and Contents. One window serves every request and is raised again when asked.
class CHelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit CHelpWindow(QWidget* parent = nullptr);

    // Shows `page` (a file name of the help, with an optional "#anchor"); a page the help does
    // not hold shows a line that says so.
    void ShowTopic(const QString& page);
    // The page shown now, as a file name.
    QString CurrentPage() const;

    static QString IndexPage() { return QStringLiteral("index.html"); }
    static QString UsingHelpPage() { return QStringLiteral("using_help.html"); }
    // True when the help holds `page`.
    static bool HasPage(const QString& page);

private:
    // Puts the window, made no larger than the screen, over the window that asked for it.
    void PlaceOnScreen();

    QTextBrowser* m_browser = nullptr;
    QAction* m_back = nullptr;
    QAction* m_forward = nullptr;
};
