#pragma once

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>

// navlo-tool as a script would use it: run the real program, read its output and status.

struct ToolRun {
    int status = -1;
    std::string out;
};

// `environment`: assignments put before the command, as "TZ=UTC". The error output joins the
// output unless `errorPath` names a file to write it to.
inline ToolRun RunTool(const std::string& arguments, const std::string& environment = "",
                       const std::string& errorPath = "") {
    ToolRun run;
    const std::string command = environment + " " + std::string(NAVLO_TOOL) + " " + arguments +
                                (errorPath.empty() ? " 2>&1" : " 2>'" + errorPath + "'");
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    std::array<char, 4096> buffer;
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        run.out.append(buffer.data(), n);
    const int raw = ::pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
