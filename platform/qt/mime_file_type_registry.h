#pragma once

#include "platform/file_type_registry.h"

// File types from the shared MIME database: a type is registered for an extension when the
// database knows a type for a file of that name, other than the generic binary one.
class CMimeFileTypeRegistry : public IFileTypeRegistry {
public:
    bool Describe(const std::string& extension, std::string& description) const override;
};
