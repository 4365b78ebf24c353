// navlo-tool: the core libraries from the command line, for scripts, support and tests.

#include <QCoreApplication>
#include <iostream>
#include <string>

#include "platform/qt/keychain_credential_store.h"
#include "shell/tool/tool_commands.h"

namespace {

int Usage() {
    std::cerr << "usage: navlo-tool dump-server FILE\n"
                 "       navlo-tool copy-server IN OUT\n"
                 "       navlo-tool parse-listing FILE\n"
                 "       navlo-tool dump-macros FILE\n"
                 "       navlo-tool copy-macros IN OUT\n";
    // A status of its own, apart from the 1 and 2 that the commands return, lets a script tell a
    // bad command line from a failed command.
    return 64;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return Usage();
    const std::string command = argv[1];
    // argc counts the program and the command as well, so 3 means exactly one operand. A known
    // command with the wrong number of operands matches no branch and ends in Usage at the bottom.
    if (command == "dump-server" && argc == 3)
        return DumpServerCommand(argv[2], std::cout, std::cerr);
    if (command == "parse-listing" && argc == 3)
        return ParseListingCommand(argv[2], std::cout, std::cerr);
    if (command == "dump-macros" && argc == 3)
        return DumpMacrosCommand(argv[2], std::cout, std::cerr);
    if (command == "copy-macros" && argc == 4)
        return CopyMacrosCommand(argv[2], argv[3], std::cerr);
    if (command == "copy-server" && argc == 4) {
        QCoreApplication app(argc, argv); // the credential store answers through Qt's event loop
        // Declared after app and so destroyed before it: the store never outlives the application
        // object.
        CKeychainCredentialStore store;
        return CopyServerCommand(argv[2], argv[3], &store, std::cerr);
    }
    return Usage();
}
