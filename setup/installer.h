#pragma once

#include <cstddef>
#include <string>

class IProfile;

// What the installation tells whoever runs it: the wizard's message boxes and gauge, or the
// unattended mode's standard error.
class ISetupHost {
public:
    virtual ~ISetupHost() = default;
    // A message of the string table: a failure that ends the installation, or its completion.
    virtual void ShowMessage(unsigned id) = 0;
    // The gauge, 0 to 100.
    virtual void SetGauge(int percent) = 0;
};

struct SetupChoices {
    std::string sourceFolder;   // the distribution folder, which holds image.lst
    std::string destination;    // the installation folder, an absolute path
    std::string email;          // the user's e-mail address
    std::string programsFolder; // the applications folder; empty when there is none
    std::string groupFolder;    // the folder that receives the shortcuts
};

enum class InstallResult { Completed, EndedEarly };

// The gauge after `done` of `total` lines.
int GaugePercent(std::size_t done, std::size_t total);

// Copies every file of the distribution folder's list into the destination, then creates the
// program group with its shortcuts and writes navlo's first settings into `profile`. Each file
// replaces its installed copy in one step (see ExpandCopy). A failure shows its message and
// ends the installation; the files copied so far stay, the failed one keeps its earlier copy,
// and no shortcut or setting is written. A destination that is not absolute is refused before
// anything is read or written.
InstallResult RunInstallation(const SetupChoices& choices, IProfile& profile, ISetupHost& host);

// The default destination: "Ostrello FTP" under ~/.local/opt.
std::string DefaultDestination();
