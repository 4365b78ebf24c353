#pragma once

// A small distribution folder for setup's tests: files compressed with Debian's mscompress (an
// encoder independent of our reader), one stored plain, one damaged, and the file list.

#include <sys/mount.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

inline std::string ReadLocal(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteLocal(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A text quoted for sh.
inline std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

class CDistribution {
public:
    // The files before compression, by their stored names.
    static std::string Program() { return "#!/bin/sh\necho navlo\n"; }
    static std::string Data() {
        std::string bytes;
        for (int i = 0; i < 3000; ++i)
            bytes += static_cast<char>((i * 7) % 256 ^ (i / 300));
        return bytes;
    }
    static std::string Notes() { return "Notes stored plain, not compressed.\n"; }

    CDistribution() {
        m_folder = m_temp.Path() / "dist";
        std::filesystem::create_directories(m_folder);
        WriteLocal(m_folder / "navlo", Program());
        WriteLocal(m_folder / "data.bin", Data());
        WriteLocal(m_folder / "broken.bin", Data());
        WriteLocal(m_folder / "notes.txt", Notes());
        WriteLocal(m_folder / "Licence.txt", "The licence text.\n");
        const std::string command = "cd " + ShellQuote(m_folder.string()) +
                                    " && mscompress navlo data.bin broken.bin >/dev/null";
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("mscompress failed (bash scripts/install-deps.sh)");
        // Cut short: the header promises more than the file holds.
        const std::string broken = ReadLocal(m_folder / "broken.bin_");
        WriteLocal(m_folder / "broken.bin_", broken.substr(0, broken.size() / 2));
        for (const char* name : {"navlo", "data.bin", "broken.bin"})
            std::filesystem::remove(m_folder / name);
    }

    // The usual list: a program, a data file with a space in its name into a subfolder, and the
    // plain file as the last line without CR LF.
    void WriteList(const std::string& text = "1 navlo_ navlo \\\r\n"
                                             "1 data.bin_ Data File.bin Docs\r\n"
                                             "1 notes.txt notes.txt \\") {
        WriteLocal(m_folder / "image.lst", text);
    }

    const std::filesystem::path& Folder() const { return m_folder; }
    // A folder beside the distribution folder for the test's own use.
    std::filesystem::path Beside(const std::string& name) const { return m_temp.Path() / name; }

private:
    CTempDir m_temp;
    std::filesystem::path m_folder;
};

// desktop-file-validate's complaints about the entry at `path`; empty when it passes.
inline std::string ValidateEntry(const std::filesystem::path& path) {
    const std::string out = path.string() + ".validate";
    const std::string command =
        "desktop-file-validate " + ShellQuote(path.string()) + " >" + ShellQuote(out) + " 2>&1";
    const int status = std::system(command.c_str());
    std::string text = ReadLocal(out);
    std::filesystem::remove(out);
    return status == 0 ? text : "failed: " + text;
}

// The desktop entries anywhere below `folder`: a check that nothing was written where it does
// not belong.
inline std::vector<std::filesystem::path> DesktopEntriesUnder(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.path().extension() == ".desktop")
            entries.push_back(entry.path());
    return entries;
}

// An empty read-only file system (tmpfs) at `path`, for folders that even root cannot write;
// mounting needs root or the right capability, so Mounted() says whether it worked.
class CReadOnlyMount {
public:
    explicit CReadOnlyMount(const std::filesystem::path& path) : m_path(path) {
        std::filesystem::create_directories(path);
        if (::mount("tmpfs", path.c_str(), "tmpfs", MS_RDONLY | MS_NOSUID | MS_NODEV, "size=64k") ==
            0)
            m_mounted = true;
        else
            m_why = std::string("mount: ") + std::strerror(errno);
    }
    ~CReadOnlyMount() {
        if (m_mounted)
            ::umount2(m_path.c_str(), MNT_DETACH);
    }
    CReadOnlyMount(const CReadOnlyMount&) = delete;
    CReadOnlyMount& operator=(const CReadOnlyMount&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::string& Why() const { return m_why; }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
    bool m_mounted = false;
    std::string m_why;
};
