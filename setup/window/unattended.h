#pragma once

#include <string>
#include <vector>

class IProfile;

// Whether setup's command line asks for the unattended mode: `--unattended` among the options
// (not as the value of one of its own options). Any other command line shows the wizard.
bool WantsUnattended(const std::vector<std::string>& arguments);

// Whether the command line asks for the usage text (--help or -h).
bool WantsHelp(const std::vector<std::string>& arguments);

// setup --unattended [--email ADDR] [--dest DIR] [--group NAME]: the wizard's installation
// without a window, from `sourceFolder`, with messages on standard error. `arguments` are
// those after the program name. A relative --dest is taken from the current directory, and "~"
// stands for the home folder. Returns the exit status: 0 when the installation completed,
// 1 when it ended early or a value was refused, 2 for a command line it does not know.
int RunUnattended(const std::vector<std::string>& arguments, const std::string& sourceFolder,
                  const std::string& programsFolder, IProfile& profile);
