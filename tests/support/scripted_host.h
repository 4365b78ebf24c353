#pragma once

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "sitemap/document_host.h"

// The windows' side of the document, for tests: answers come from queues the test fills, and
// everything the document shows or asks is recorded.
class CScriptedHost : public IDocumentHost {
public:
    struct Shown {
        std::string text;
        unsigned style = 0;
        std::string details;
    };

    // Answers, taken in order; when a queue is empty the host answers Cancel (or OK for plain
    // messages).
    std::deque<int> messageAnswers;
    std::deque<NewServerValues> newServerAnswers;
    std::deque<std::pair<int, int>> refreshAnswers; // result, choice
    std::deque<std::string> textAnswers;
    std::deque<std::string> secretAnswers; // passphrases; none left: Cancel
    std::vector<std::string> secretQuestions;
    std::deque<std::string> savePathAnswers;
    std::deque<std::vector<std::string>> openFilesAnswers;
    std::deque<std::string> folderAnswers;
    std::deque<std::string> openFileAnswers;
    std::deque<FindFilesValues> findAnswers;
    // Runs each worker; by default to its end, as if nobody pressed "Stop".
    std::function<bool(CSteppingWorker&)> runWorker;
    bool compactMode = false;
    bool desktopOpens = true;   // whether the desktop has a program for every file
    bool programStarts = false; // whether StartProgram can start what it is given

    // What happened.
    std::vector<Shown> messages;
    std::vector<NewServerValues> newServerOffers; // what the dialog started with
    std::vector<std::string> refreshQuestions;
    std::vector<std::pair<int, CFTP_Node*>> hints;
    std::vector<unsigned> commands;
    std::vector<std::string> titles;
    std::vector<std::pair<std::string, std::string>> info; // heading, text
    std::string viewerHeading;
    std::string viewerText;
    std::vector<std::string> opened;               // asked of the desktop
    std::vector<std::vector<std::string>> started; // each: the program, then its arguments
    HTREEITEM selectedItem = 0;
    std::vector<std::string> findHeadings;
    std::vector<unsigned> workerTitles; // each worker's title, as it started

    int ShowMessage(unsigned stringId, unsigned style, const std::string& details) override;
    int ShowMessageText(const std::string& text, unsigned style,
                        const std::string& details) override;
    bool AskNewServer(NewServerValues& values) override;
    int AskRefreshFolder(const std::string& path, int days, int& choice) override;
    bool AskText(const std::string& prompt, std::string& text) override;
    bool AskSecret(const std::string& prompt, std::string& text) override;
    bool AskSavePath(const std::string& folder, const std::string& name,
                     std::string& path) override;
    bool AskOpenFiles(const std::string& title, std::vector<std::string>& paths,
                      bool& tooMany) override;
    bool AskFolder(const std::string& title, std::string& folder) override;
    bool AskOpenFile(unsigned filterId, const std::string& defaultExtension,
                     std::string& path) override;
    bool AskFindFiles(const std::string& heading, FindFilesValues& values) override;
    bool RunWorker(CSteppingWorker& worker) override;
    void UpdateAllViews(int hint, CFTP_Node* object) override { hints.emplace_back(hint, object); }
    void PostCommand(unsigned commandId) override { commands.push_back(commandId); }
    void SetTitle(const std::string& title) override { titles.push_back(title); }
    void ShowInfo(const std::string& heading, const std::string& text, int) override {
        info.emplace_back(heading, text);
    }
    void BeginViewer(const std::string& heading, int) override { viewerHeading = heading; }
    void AppendToViewer(const std::string& piece, std::uint32_t) override { viewerText += piece; }
    void SelectTreeItem(HTREEITEM item) override { selectedItem = item; }
    bool OpenWithDesktop(const std::string& path) override {
        opened.push_back(path);
        return desktopOpens;
    }
    bool StartProgram(const std::string& program,
                      const std::vector<std::string>& arguments) override {
        started.push_back({program});
        started.back().insert(started.back().end(), arguments.begin(), arguments.end());
        return programStarts;
    }
    bool IsCompactMode() const override { return compactMode; }
    bool OfferSaveChanges() override {
        ++saveChangesOffers;
        return saveChangesAnswer;
    }
    bool saveChangesAnswer = true; // false: Cancel
    int saveChangesOffers = 0;

    // The texts of every message shown, one per line.
    std::string MessageTexts() const;
};
