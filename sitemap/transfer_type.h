#pragma once

#include <string>

struct NavloSettings;

// 'A' (ASCII) or 'I' (binary) for a file called `name` (a name or a path: the dot is searched in
// the whole text). `serverType` is the server's transfer type (0 all ASCII, 1 all binary,
// anything else: decided by the name and the transfer settings); -1 when there is no server.
char TransferTypeFor(const std::string& name, int serverType, const NavloSettings& settings);
