/*
 * Answers a document's questions without a user, by popping the front of the queue that belongs to
 * each kind of question. The bool methods return whether an answer was left, so an empty queue
 * reads as a cancelled dialog. Queues are independent: order counts within one kind of question,
 * not between kinds. Nothing here locks, so calls and queue changes must not overlap across
 * threads.
 */
#include "tests/support/scripted_host.h"

#include "common/stepping_worker.h"
#include "common/string_table.h"

namespace {

// On an empty queue `out` keeps its value, so whatever the caller put there beforehand serves as
// the default.
template <class T> bool Take(std::deque<T>& answers, T& out) {
    if (answers.empty())
        return false;
    out = std::move(answers.front());
    answers.pop_front();
    return true;
}

} // namespace

int CScriptedHost::ShowMessage(unsigned stringId, unsigned style, const std::string& details) {
    return ShowMessageText(std::string(LoadString(stringId)), style, details);
}

int CScriptedHost::ShowMessageText(const std::string& text, unsigned style,
                                   const std::string& details) {
    messages.push_back({text, style, details});
    int answer = MSG_RESULT_OK;
    // The low four bits of style select the buttons. A plain MSG_OK message stops at the first
    // test and uses up no queued answer.
    if ((style & 0xF) != MSG_OK && !Take(messageAnswers, answer))
        answer = MSG_RESULT_CANCEL;
    return answer;
}

bool CScriptedHost::AskNewServer(NewServerValues& values) {
    // Recorded before Take() overwrites values with the answer.
    newServerOffers.push_back(values);
    return Take(newServerAnswers, values);
}

int CScriptedHost::AskRefreshFolder(const std::string& path, int, int& choice) {
    refreshQuestions.push_back(path);
    // With no answer queued, this pair survives: the result is REFRESH_CANCEL and choice stays as
    // passed in.
    std::pair<int, int> answer{REFRESH_CANCEL, choice};
    Take(refreshAnswers, answer);
    choice = answer.second;
    return answer.first;
}

bool CScriptedHost::AskSecret(const std::string& prompt, std::string& text) {
    secretQuestions.push_back(prompt);
    return Take(secretAnswers, text);
}

bool CScriptedHost::AskText(const std::string&, std::string& text) {
    return Take(textAnswers, text);
}

bool CScriptedHost::AskSavePath(const std::string&, const std::string&, std::string& path) {
    return Take(savePathAnswers, path);
}

bool CScriptedHost::AskOpenFiles(const std::string&, std::vector<std::string>& paths,
                                 bool& tooMany) {
    tooMany = false;
    return Take(openFilesAnswers, paths);
}

bool CScriptedHost::AskFolder(const std::string&, std::string& folder) {
    return Take(folderAnswers, folder);
}

bool CScriptedHost::AskOpenFile(unsigned, const std::string&, std::string& path) {
    return Take(openFileAnswers, path);
}

bool CScriptedHost::AskFindFiles(const std::string& heading, FindFilesValues& values) {
    findHeadings.push_back(heading);
    return Take(findAnswers, values);
}

bool CScriptedHost::RunWorker(CSteppingWorker& worker) {
    workerTitles.push_back(worker.TitleId());
    return runWorker ? runWorker(worker) : RunWorkerToEnd(worker);
}

std::string CScriptedHost::MessageTexts() const {
    std::string all;
    for (const Shown& shown : messages)
        all += shown.text + "\n";
    return all;
}
