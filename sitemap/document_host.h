#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sitemap/message_host.h"
#include "sitemap/tree_control.h"

class CFTP_Node;
class CSteppingWorker;

// Answers of the "Refresh Folder ?" question.
enum RefreshQuestionResult : int { REFRESH_YES = 6, REFRESH_NO = 7, REFRESH_CANCEL = 2 };

// The values of the "New FTP Server" dialog.
struct NewServerValues {
    std::string address; // required, at most 256 characters
    std::string userName;
    std::string password;
    std::string rootDirectory;
};

// Update hints the document sends to its views, with the object they concern.
enum UpdateHint : int {
    HINT_NEW_SITE_MAP = 0,   // none: rebuild everything
    HINT_CURRENT_FOLDER = 1, // folder
    HINT_FOLDER_ADDED = 2,   // folder or folder link added under the refresh folder
    HINT_FILE_ADDED = 3,     // file or file link added to the refresh folder
    HINT_SHOW_FOLDER = 4,    // folder: show its contents again
    HINT_SHOW_FOUND = 5,     // file: show and select a found file
    HINT_REDRAW_FILES = 6,   // folder: redraw the current folder's file list
    HINT_RESTORE_LABEL = 7,  // folder: a rename failed, put its label back
    HINT_LOCAL_COPY = 8,     // file: its local-copy state changed
    HINT_FILE_REMOVED = 9,   // file: about to be deleted
};

// The values of the "Find Files" dialog.
struct FindFilesValues {
    std::string named;       // at most 256 characters
    std::string description; // at most 256 characters
    bool includeSubfolders = true;
};

// Display styles of the information pane.
enum InfoStyle : int { INFO_FOLDER = 183, INFO_SERVER = 185, INFO_VIEWER = 186 };

// The comms thread's question about a server certificate nothing vouches for.
struct CertificateQuestion {
    std::string server;      // the address the user connects to
    std::string fingerprint; // SHA-256, "AB:CD:..."
    std::string subject;
    std::string issuer;
    std::string reason; // why it is not trusted, in words
};

// What the server document needs of the windows. The Qt shell implements it; tests script it.
// Every call is made on the user-interface thread.
class IDocumentHost : public IMessageHost {
public:
    // A message from a composed text (the error texts of replies), with a style and details.
    virtual int ShowMessageText(const std::string& text, unsigned style,
                                const std::string& details) = 0;
    // The "New FTP Server" dialog; false on Cancel.
    virtual bool AskNewServer(NewServerValues& values) = 0;
    // "Refresh Folder ?": `choice` comes in as the last answer (0 Always Ask, 1 Automatically
    // Refresh) and goes out as the one chosen; returns a RefreshQuestionResult.
    virtual int AskRefreshFolder(const std::string& path, int days, int& choice) = 0;
    // A one-line text question (Manual Get, Send As); false on Cancel.
    virtual bool AskText(const std::string& prompt, std::string& text) = 0;
    // The same with the answer not shown as it is typed (a passphrase); false on Cancel.
    virtual bool AskSecret(const std::string& /*prompt*/, std::string& /*text*/) { return false; }
    // A file to save to, starting in `folder` with `name` offered; false on Cancel.
    virtual bool AskSavePath(const std::string& folder, const std::string& name,
                             std::string& path) = 0;
    // A server file to save to, starting in `folder` with `name` offered: server files are
    // offered, the extension is added when the name has none, and replacing a file is asked.
    // False on Cancel.
    virtual bool AskServerFilePath(const std::string& folder, const std::string& name,
                                   std::string& path) {
        return AskSavePath(folder, name, path);
    }
    // Files to send; false on Cancel, with `tooMany` set when the choice was too large.
    virtual bool AskOpenFiles(const std::string& title, std::vector<std::string>& paths,
                              bool& tooMany) = 0;
    // A local folder; false on Cancel.
    virtual bool AskFolder(const std::string& title, std::string& folder) = 0;
    // An existing local file to read, in an open-file dialog with a filter (a string-table
    // text) and a default extension; false on Cancel.
    virtual bool AskOpenFile(unsigned filterId, const std::string& defaultExtension,
                             std::string& path) = 0;
    // The "Find Files" dialog under a heading; false on Cancel.
    virtual bool AskFindFiles(const std::string& heading, FindFilesValues& values) = 0;
    // The usual "save changes" prompt, before a site map with changes is replaced: true when it
    // was saved or may be dropped, false on Cancel.
    virtual bool OfferSaveChanges() { return true; }
    // Runs a stepping worker in its modal progress dialog, which shows its title, headings,
    // status and progress and offers "Stop"; true when the worker ended with OK.
    virtual bool RunWorker(CSteppingWorker& worker) = 0;

    virtual void UpdateAllViews(int hint, CFTP_Node* object) = 0;
    // Posts a command to the main window (common/command_ids.h: New Connection, Close).
    virtual void PostCommand(unsigned commandId) = 0;
    virtual void SetTitle(const std::string& title) = 0;
    // The information pane: a heading and a text in a display style.
    virtual void ShowInfo(const std::string& heading, const std::string& text, int style) = 0;
    // The viewer: begins a text entry in the information pane, then takes the file's pieces.
    virtual void BeginViewer(const std::string& heading, int style) = 0;
    virtual void AppendToViewer(const std::string& piece, std::uint32_t fileSize) = 0;
    virtual void SelectTreeItem(HTREEITEM item) = 0;
    // Opens a local file with the desktop's program for it; false when there is none.
    virtual bool OpenWithDesktop(const std::string& path) = 0;
    // Starts a program with arguments (never through a shell); false when it cannot start.
    virtual bool StartProgram(const std::string& program,
                              const std::vector<std::string>& arguments) = 0;
    // True when the program was started hidden to fetch one file.
    virtual bool IsCompactMode() const = 0;
    // Whether the user accepts the server's certificate; false when no one can answer.
    virtual bool AskAcceptCertificate(const CertificateQuestion& /*question*/) { return false; }
    // The transfer queue started, or one of its files started or ended.
    virtual void QueueChanged() {}
};
