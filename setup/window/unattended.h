#pragma once

#include <string>
#include <vector>

class IProfile;

// setup --unattended [--email ADDR] [--dest DIR] [--group NAME]: the wizard's installation
// without a window, from `sourceFolder`, with messages on standard error. `arguments` are
// those after the program name. A relative --dest is taken from the current directory, and "~"
// stands for the home folder. Returns the exit status: 0 when the installation completed,
// 1 when it ended early or a value was refused, 2 for a command line it does not know.
int RunUnattended(const std::vector<std::string>& arguments, const std::string& sourceFolder,
                  const std::string& programsFolder, IProfile& profile);
