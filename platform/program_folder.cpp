/*
 * Finds the running executable by resolving the /proc/self/exe link; any failure gives an empty
 * path, and from that an empty folder.
 */
#include "platform/program_folder.h"

#include <filesystem>

std::string ProgramPath() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.string();
}

std::string ProgramFolder() {
    const std::filesystem::path program = ProgramPath();
    if (!program.has_parent_path())
        return {};
    return program.parent_path().string();
}
