#pragma once

#include <ostream>

class CFTP_Server;
class IProfile;

// Writes the site map in its canonical text form: a server line, with `profile` a choices line
// when it holds connection choices for the server's login, one line per statistics record,
// then one line per node sorted by path. TAB-separated, LF-ended; texts escape backslash, TAB,
// CR and LF. The password is never written.
void DumpSiteMap(const CFTP_Server& server, std::ostream& out, const IProfile* profile = nullptr);
