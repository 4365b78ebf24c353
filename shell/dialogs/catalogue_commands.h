#pragma once

#include <functional>
#include <string>

class CFTP_Server;
class CnavloDoc;
class ICredentialStore;
class IProfile;
class QWidget;

// The catalogue of every site map as the main window uses it.

// A save listener for the document's services: brings each saved site map into the user's
// catalogue (the shared one when System Options name one, else the embedded one). A catalogue
// that cannot be reached is passed over in silence: it never stands in the way of a save.
std::function<void(const CFTP_Server&, const std::string&)>
CatalogueSaveListener(const IProfile* profile, ICredentialStore* store);

// Search > "Find in All Servers...": the dialog on the user's catalogue. A hit opened goes
// through `openDocument` (the window's own open of a server file), then the document shows the
// file; Get File starts a hidden "navlo -get" of it.
void RunFindInAllServers(QWidget* parent, CnavloDoc& doc, const IProfile* profile,
                         ICredentialStore* store,
                         const std::function<bool(const std::string& path)>& openDocument);
