/*
 * Loads a file whole and cuts it into lines with the line buffer, replacing whatever the caller's
 * vector held.
 */
#include "archie/archie_hosts_file.h"

#include <cstdint>

#include "common/line_buffer.h"
#include "common/read_whole_file.h"

HostsFileResult ReadArchieHostsFile(const std::string& path, std::vector<std::string>& lines) {
    lines.clear();
    std::vector<std::uint8_t> bytes;
    std::string why;
    if (!ReadWholeFile(path, bytes, why))
        return HostsFileResult::NotOpened;
    CLineBuffer buffer;
    if (!buffer.Feed(reinterpret_cast<const char*>(bytes.data()), bytes.size()))
        return HostsFileResult::Read; // a NUL byte: not a hosts file
    std::string line;
    while (buffer.NextLine(line))
        lines.push_back(line);
    // Text after the last line end stays in the buffer until flushed; without this step an
    // unterminated last line would be lost.
    if (buffer.Flush(line))
        lines.push_back(line);
    return HostsFileResult::Read;
}
