#pragma once

#include <cstdint>
#include <string>

#include "sitemap/ftp_node.h"

class IFileTypeRegistry;

// The file interface, shared by files and file links. A file link forwards each operation to
// the file its target names; its getters give 0 or nothing when that file is missing.
class CFTP_FileBase : public CFTP_Node {
public:
    using CFTP_Node::CFTP_Node;

    virtual const std::string& GetLocalPath() const = 0;
    virtual void SetLocalPath(const std::string& path) = 0;
    virtual CTime GetLocalTime() const = 0;
    virtual void SetLocalTime(CTime time) = 0;
    virtual std::int64_t GetSize() const = 0; // bytes
    virtual void SetSize(std::int64_t size) = 0;
    // The name of the file's type as the desktop knows it ("Plain text document"), else
    // "File" or the extension in capitals followed by " File".
    virtual void GetTypeName(const IFileTypeRegistry& types, std::string& name) const = 0;
};
