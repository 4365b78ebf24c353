#pragma once

#include <functional>
#include <string>

class CFTP_Node;
class IProfile;

// What the folder tree and the file list need from the rest of the window: dialogs, the frame's
// own commands and a few states. Every member may be left empty; a view then greys the command
// that needs it (dialogs) or takes the default (states). Called on the user-interface thread.
struct CViewCallbacks {
    // "Refresh Subfolders": the number of levels, -1 for all; false on Cancel.
    std::function<bool(int& depth)> askRefreshDepth;
    // "Retrieve As": a local file to save to, starting in `folder` with `name` offered; false on
    // Cancel.
    std::function<bool(const std::string& folder, const std::string& name, std::string& path)>
        askSavePath;
    // The property sheet of a file, folder or server. `description` comes in as the object's and
    // goes out as edited; false when the sheet was cancelled without Apply.
    std::function<bool(CFTP_Node* object, std::string& description)> showProperties;
    // Hands a hint to the other view (the tree's Refresh shows the folder in the list).
    std::function<void(int hint, CFTP_Node* object)> updateOtherView;
    // Commands of the frame that the context menus offer (Open, Save, Save As, and Refresh and
    // Properties from the file list's menu), and whether each is enabled.
    std::function<void(unsigned id)> frameCommand;
    std::function<bool(unsigned id)> frameCommandEnabled;
    // An in-place edit of a name begins (true) or ends (false).
    std::function<void(bool editing)> labelEditing;
    std::function<bool()> isRecording;   // a macro is being recorded
    std::function<bool()> isCompactMode; // navlo was started to fetch one file
    // Where the file list's column widths are kept; null: defaults, nothing written.
    IProfile* profile = nullptr;
};
