#pragma once

#include <cstddef>
#include <string>

class IProfile;

// What the installation tells whoever runs it: the wizard's message boxes and gauge, or the
// unattended mode's standard error. The wizard copies the files on a thread of their own: the
// calls that CopyFiles makes may come from that thread.
class ISetupHost {
public:
    virtual ~ISetupHost() = default;
    // A message of the string table: a failure that ends the installation, or its completion.
    virtual void ShowMessage(unsigned id) = 0;
    // A message with details below it (what a cancelled installation did and did not install).
    virtual void ShowReport(unsigned id, const std::string& details) = 0;
    // The gauge, 0 to 100.
    virtual void SetGauge(int percent) = 0;
    // Whether the user asked to stop; asked between lines and between the blocks of a copy.
    virtual bool Cancelled() { return false; }
};

struct SetupChoices {
    std::string sourceFolder;   // the distribution folder, which holds image.lst
    std::string destination;    // the installation folder, an absolute path
    std::string email;          // the user's e-mail address
    std::string programsFolder; // the applications folder; empty when there is none
    std::string groupFolder;    // the folder that receives the shortcuts
    std::string iconPng;        // the program's icon for its shortcut, 48 x 48; empty for none
};

enum class InstallResult { Completed, EndedEarly, Cancelled };

// The gauge after `done` of `total` lines.
int GaugePercent(std::size_t done, std::size_t total);

// Copies every file of the distribution folder's list into the destination. Each file replaces
// its installed copy in one step (see ExpandCopy). A failure shows its message and ends the
// copying; the files copied so far stay and the failed one keeps its earlier copy. A cancel
// stops within the file being copied, which keeps its earlier copy too, and reports which
// files were installed and which not. A destination that is not absolute is refused before
// anything is read or written. Touches no profile: it may run on a thread of its own.
InstallResult CopyFiles(const SetupChoices& choices, ISetupHost& host);

// After CopyFiles completed: creates the program group with its shortcuts and the program's
// icon, removes the shortcuts an earlier installation made in another group (and that group's
// folder, when it made it and it is now empty), writes navlo's first settings and what the
// next installation needs to find this one's group into `profile`, and shows the completion.
InstallResult CompleteInstallation(const SetupChoices& choices, IProfile& profile,
                                   ISetupHost& host);

// CopyFiles, then CompleteInstallation when every file was copied.
InstallResult RunInstallation(const SetupChoices& choices, IProfile& profile, ISetupHost& host);

// Where setup notes its installation in navlo's profile.
inline constexpr const char* kSetupSection = "Setup";
inline constexpr const char* kSetupFolderKey = "Installation Folder";
inline constexpr const char* kSetupGroupKey = "Program Group";
inline constexpr const char* kSetupGroupMadeKey = "Program Group Made";

// The default destination: "Ostrello FTP" under ~/.local/opt.
std::string DefaultDestination();
