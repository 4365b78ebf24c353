#pragma once

#include <optional>
#include <string>
#include <string_view>

// The ~/.netrc file other FTP clients read: "machine HOST login USER password PW" entries, a
// last "default" entry for any other host, "account" and "macdef" (a macro, ended by an empty
// line) read and ignored. Tokens are separated by blanks and line ends; a token in double
// quotes may hold blanks, with \" and \\ inside it.

struct NetrcLogin {
    std::string login;    // empty when the entry names none
    std::string password; // empty when the entry names none
};

// The login for `host` (compared without regard to letter case): the first "machine" entry for
// it, else the "default" entry. With `user` given, only an entry whose login is that user or
// that names no login counts; with none, the entry's own login is the user's. Nothing when no
// entry applies or it holds no password.
std::optional<NetrcLogin> FindNetrcLogin(std::string_view text, std::string_view host,
                                         std::string_view user);

// The user's file: $NETRC when it is set, else $HOME/.netrc.
std::string NetrcPath();

struct NetrcFile {
    enum class State {
        Read,    // `text` holds the file
        Missing, // there is no file (or it cannot be read)
        Unsafe,  // not used: others may read it, or it belongs to someone else
    };
    State state = State::Missing;
    std::string path;
    std::string text;
};

// Reads the file at `path`. Like ftp(1), a file that holds passwords must be the user's own and
// readable by nobody else (mode 0600): otherwise it is not used, and the caller says why.
NetrcFile ReadNetrcFile(const std::string& path);
