#include "apps/navlo/program_icon_cache.h"

#include <QBuffer>
#include <QImage>
#include <QStandardPaths>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/program_folder.h"
#include "shell/panes/pane_pictures.h"

namespace {

namespace fs = std::filesystem;

constexpr int kIconSize = 48;
constexpr int kDotsPerMeter = 3780; // 96 dpi
constexpr const char* kCachePrefix = "program-icon-48-";

// The cached picture's name: it names the program file's size and time, so a new build of the
// program draws its own icon again instead of taking an older one's.
std::string CacheName() {
    struct stat info {};
    if (::stat(ProgramPath().c_str(), &info) != 0)
        return {};
    return kCachePrefix + std::to_string(info.st_size) + "-" + std::to_string(info.st_mtim.tv_sec) +
           "." + std::to_string(info.st_mtim.tv_nsec) + ".png";
}

std::string DrawIconPng() {
    QImage image = ProgramIconImage(kIconSize);
    // The picture's resolution as a 96-dpi screen gives it, with or without a window system, so
    // that the bytes are the same whichever run drew them.
    image.setDotsPerMeterX(kDotsPerMeter);
    image.setDotsPerMeterY(kDotsPerMeter);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return std::string(png.constData(), static_cast<std::size_t>(png.size()));
}

// Keeps the picture under `name`, whole or not at all, and drops those of older builds.
void Keep(const fs::path& folder, const std::string& name, const std::string& png) {
    std::error_code error;
    fs::create_directories(folder, error);
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string other = entry.path().filename().string();
        if (other.rfind(kCachePrefix, 0) == 0 && other != name)
            fs::remove(entry.path(), error);
    }
    const fs::path part = folder / (name + "." + std::to_string(::getpid()) + ".part");
    bool written = false;
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(png.data(), static_cast<std::streamsize>(png.size()));
        written = static_cast<bool>(out.flush());
    }
    if (written)
        fs::rename(part, folder / name, error);
    if (!written || error)
        fs::remove(part, error);
}

} // namespace

std::string CachedProgramIconPng() {
    const std::string name = CacheName();
    const QString location = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (name.empty() || location.isEmpty())
        return DrawIconPng();
    const fs::path folder = location.toStdString();
    {
        std::ifstream in(folder / name, std::ios::binary);
        std::string png{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (!png.empty())
            return png;
    }
    std::string png = DrawIconPng();
    if (!png.empty())
        Keep(folder, name, png);
    return png;
}
