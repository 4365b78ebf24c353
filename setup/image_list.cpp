#include "setup/image_list.h"

#include "common/string_ids.h"

namespace {

bool IsWhite(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsWhite(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsWhite(text.back()))
        text.remove_suffix(1);
    return text;
}

// A name that stays where it is put: one level, not "." or "..", no separator of either
// system and no NUL.
bool IsPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

// A relative path inside the distribution folder: plain names joined by "/".
bool IsInsidePath(std::string_view path) {
    if (path.empty())
        return false;
    for (std::size_t start = 0;;) {
        const std::size_t slash = path.find('/', start);
        if (!IsPlainName(path.substr(start, slash - start)))
            return false;
        if (slash == std::string_view::npos)
            return true;
        start = slash + 1;
    }
}

} // namespace

ImageLine ParseImageLine(std::string_view line) {
    ImageLine result;
    const std::size_t end1 = line.find(' ');
    const std::size_t end2 = end1 == std::string_view::npos ? end1 : line.find(' ', end1 + 1);
    const std::size_t last = line.rfind(' ');
    if (end2 == std::string_view::npos || last <= end2 || end1 == 0) {
        result.error = IDS_SETUP_OPEN_ERROR; // too few fields: the line names no file to copy
        return result;
    }
    result.source = std::string(line.substr(end1 + 1, end2 - end1 - 1));
    result.target = std::string(line.substr(end2 + 1, last - end2 - 1));
    const std::string_view subfolder = line.substr(last + 1);
    if (subfolder != "\\")
        result.subfolder = std::string(subfolder);

    if (!IsInsidePath(result.source))
        result.error = IDS_SETUP_OPEN_ERROR;
    else if (!IsPlainName(result.target) || (subfolder != "\\" && !IsPlainName(subfolder)))
        result.error = IDS_SETUP_CREATE_ERROR;
    return result;
}

std::vector<ImageLine> ReadImageList(std::string_view text) {
    std::vector<ImageLine> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t cr = text.find('\r', start);
        const std::string_view line =
            Trim(text.substr(start, cr == std::string_view::npos ? cr : cr - start));
        if (!line.empty())
            lines.push_back(ParseImageLine(line));
        if (cr == std::string_view::npos)
            break;
        start = cr + 2; // the carriage return and the line feed after it
    }
    return lines;
}
