#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archie/archie_query.h"
#include "archie/window/file_type_icons.h"
#include "archie/window/navlo_file_fetcher.h"

class CCatalogue;
class CFileGroupSource;
class CResultsList;
class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSocketNotifier;
class QTimer;

// solvane's only window: pick an Archie server, type a pattern, choose a match mode, search,
// and act on the files found (fetch one through navlo, copy their URLs, drag them out, clear).
class CArchieSearchDlg : public QDialog, private IArchieListener {
    Q_OBJECT

public:
    struct Options {
        // Looked in, in order, for the "archie hosts" file.
        std::vector<std::string> hostsFolders;
        // The navlo program that fetches files.
        std::string navloPath;
        // Shows a start-up message; a message box when not given.
        std::function<void(const QString&)> showMessage;
        // Seconds a search may go on without its whole reply before it is given up, counted
        // from the request and again from each word of the server that it is still at work
        // (with its wait estimate added); 0 waits until Stop.
        int replyTimeoutSeconds = 60;
        // Catalogues of site maps the server box offers before the Archie servers, each under
        // the text of its string id; `open` gives it (null, with the reason, when it cannot).
        struct Catalogue {
            unsigned nameId = 0;
            std::function<std::unique_ptr<CCatalogue>(std::string& error)> open;
        };
        std::vector<Catalogue> catalogues = {};
    };

    // At most this many files come from one catalogue search.
    static constexpr std::size_t kCatalogueLimit = 10000;

    explicit CArchieSearchDlg(Options options, QWidget* parent = nullptr);
    ~CArchieSearchDlg() override;

    // The commands of the buttons.
    void SearchOrStop();
    void GetFile();
    void ClearResults();
    void CopyUrls();

    // The drag data of the selected rows; null when none is selected.
    std::unique_ptr<CFileGroupSource> MakeDragData();
    // Runs `drag` with the window held: closing it meanwhile only hides it, and it is closed
    // for good once the drag is over.
    void HoldOpenDuring(const std::function<void()>& drag);
    // The same by hand: every HoldOpen is matched by one LetGo.
    void HoldOpen() { ++m_dragsInProgress; }
    void LetGo();

    // Escape or the close box: closes the window, or hides it while a drag runs.
    void reject() override;

    QComboBox* ServerBox() const { return m_server; }
    QLineEdit* PatternEdit() const { return m_pattern; }
    QButtonGroup* ModeGroup() const { return m_modes; }
    QPushButton* SearchButton() const { return m_search; }
    QPushButton* GetFileButton() const { return m_getFile; }
    QPushButton* ClearButton() const { return m_clear; }
    QPushButton* CopyButton() const { return m_copy; }
    CResultsList* Results() const { return m_results; }
    QLineEdit* StatusLine() const { return m_status; }
    QLineEdit* CountLine() const { return m_count; }
    const CArchieQuery& Query() const { return *m_query; }

signals:
    // The window is closed for good: the program ends.
    void Finished();

private:
    void BuildControls();
    void Initialise();
    bool LoadHosts();
    void ShowMessage(unsigned id);
    void StartDrag();
    void WatchLookup();
    void OnReadable();
    void OnReplyTimeout();
    void EnableResultButtons(bool enable);
    // The catalogue the server box names (its index in the options), or -1 for a server.
    int ChosenCatalogue() const;
    // Searches that catalogue for the pattern by Find's rules and fills the results list.
    void SearchCatalogue(int catalogue);

    void OnArchieStatus(const std::string& text) override;
    void OnArchieState(ArchieState state) override;
    void OnArchieResult(const ArchieResult& result, int sortKey) override;
    void OnArchieEnded(ArchieOutcome outcome) override;
    void OnArchieServerWait(int seconds) override;

    Options m_options;
    QLineEdit* m_pattern = nullptr;
    QComboBox* m_server = nullptr;
    QButtonGroup* m_modes = nullptr;
    QPushButton* m_search = nullptr;
    QPushButton* m_getFile = nullptr;
    QPushButton* m_clear = nullptr;
    QPushButton* m_copy = nullptr;
    CResultsList* m_results = nullptr;
    QLineEdit* m_status = nullptr;
    QLineEdit* m_count = nullptr;

    std::unique_ptr<CArchieQuery> m_query;
    QSocketNotifier* m_socketWatch = nullptr;
    QSocketNotifier* m_lookupWatch = nullptr;
    QTimer* m_replyTimer = nullptr; // runs while a search does
    int m_replyAllowedSeconds = 0;  // the reply timer's current run
    std::string m_searchedServer;   // the server text the running search was started with
    CFileTypeIcons m_types;
    CNavloFileFetcher m_fetcher;
    int m_dragsInProgress = 0;
    bool m_finished = false;
};
