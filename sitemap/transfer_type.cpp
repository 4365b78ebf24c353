#include "sitemap/transfer_type.h"

#include <algorithm>
#include <cctype>

#include "common/settings.h"

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

char TransferTypeFor(const std::string& name, int serverType, const NavloSettings& settings) {
    if (serverType == 0)
        return 'A';
    if (serverType == 1)
        return 'I';
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 == name.size())
        return settings.noExtensionAsAscii ? 'A' : 'I';
    if (name.size() - dot - 1 > 4 && settings.viewFilesAsAscii)
        return 'A';
    // Only the first occurrence counts, and only when a dot or the end follows it: ".ht" is not
    // found in ".htm.html", ".htm" is.
    const std::string extension = Lower(name.substr(dot));
    const std::string types = Lower(settings.asciiTypes);
    const std::size_t at = types.find(extension);
    if (at == std::string::npos)
        return 'I';
    const std::size_t after = at + extension.size();
    return after == types.size() || types[after] == '.' ? 'A' : 'I';
}
