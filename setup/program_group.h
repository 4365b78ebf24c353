#pragma once

#include <string>
#include <vector>

// The program group: the folder of the desktop's applications menu that receives the shortcuts.
// The Programs folder is the applications folder ($XDG_DATA_HOME/applications); its subfolders
// are the menu's folders.

// The Programs folder; empty when the user has no data folder.
std::string ProgramsFolder();

struct ProgramGroupCheck {
    bool accepted = false;
    std::string groupFolder; // where the shortcuts go, without a final "/"
    unsigned message = 0;    // when refused: the message that says why
};

// The page's check: the group `groupName` under the folder `relativePath` of `programsFolder`
// ("/"-joined names, empty for the Programs folder itself), or that folder itself when the name
// is empty. A name that is not one folder of its own ("/" in it, "." or "..", only white space)
// is refused before anything is made. A named group is accepted when its folder can be created;
// a folder made to find that out is removed again, one that was already there is left alone. A
// missing Programs folder is created. With no Programs folder every other group is accepted and
// none is made.
ProgramGroupCheck CheckProgramGroup(const std::string& programsFolder,
                                    const std::string& relativePath, const std::string& groupName);

// A menu folder and its subfolders, sorted by name, for the group page's tree.
struct MenuFolder {
    std::string name;
    std::vector<MenuFolder> children;
};

// The subfolders of `folder`, to any depth; symbolic links to folders are not followed.
std::vector<MenuFolder> ReadMenuFolders(const std::string& folder);
