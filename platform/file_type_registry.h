#pragma once

#include <string>

// The desktop's registry of file types, asked by file-name extension.
class IFileTypeRegistry {
public:
    virtual ~IFileTypeRegistry() = default;

    // The description of the type registered for `extension` (with its leading dot, such as
    // ".txt"); false when no type is registered for it.
    virtual bool Describe(const std::string& extension, std::string& description) const = 0;
};
