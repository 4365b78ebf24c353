#pragma once

#include <QProcessEnvironment>
#include <QStringList>
#include <string>

// navlo's "-get" start, as solvane makes it. navlo joins its arguments with spaces and reads
// the request word by word, so an argument holding white space would change the request (an
// "as:" of the server's choosing); such a request is never made.

// The size as passed to navlo: the text with leading white space removed, cut before the first
// white space after it. "1234 bytes" gives "1234".
std::string SizeArgument(const std::string& sizeText);

// "-get", URL, "size:" + size and, when `localPath` is given, "as:" + localPath. Empty when
// the URL or the size holds white space, or any of them a control character (each goes to navlo
// as one argument, so the local path may hold blanks).
QStringList NavloGetArguments(const std::string& url, const std::string& size,
                              const std::string& localPath = {});

// solvane's environment with the hidden start: navlo then runs its small transfer window.
QProcessEnvironment HiddenStartEnvironment();

// Starts `navloPath` with `arguments`, hidden, without waiting for it; false when it could not
// be started.
bool StartNavloDetached(const std::string& navloPath, const QStringList& arguments);
