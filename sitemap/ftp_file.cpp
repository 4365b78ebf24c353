/*
 * Works out the type name shown for a file, preferring the registry's description over one built
 * from the extension, and stores a file's local path.
 */
#include "sitemap/ftp_file.h"

#include "common/string_table.h"
#include "platform/file_type_registry.h"

std::string FileTypeName(const IFileTypeRegistry& types, const std::string& fileName) {
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string::npos)
        return std::string(LoadString(IDS_FILE_TYPE_PLAIN));
    // The dot is kept: "a.tar.gz" is looked up as ".gz".
    const std::string extension = fileName.substr(dot);
    std::string description;
    if (types.Describe(extension, description))
        return description;
    // A name ending in a dot leaves only ".", with no letters to show.
    if (extension.size() < 2)
        return std::string(LoadString(IDS_FILE_TYPE_PLAIN));
    std::string name = extension.substr(1);
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    name += LoadString(IDS_FILE_TYPE_SUFFIX);
    return name;
}

void CFTP_File::SetLocalPath(const std::string& path) {
    // Clearing a path that was never set creates no extras.
    if (path.empty() && !m_extras)
        return;
    MakeExtras().localPath = path;
}

void CFTP_File::GetTypeName(const IFileTypeRegistry& types, std::string& name) const {
    name = FileTypeName(types, m_name);
}
