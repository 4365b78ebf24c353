#pragma once

#include <span>
#include <string_view>

#include "macro/macro_step.h"

// The step classes of a macro. Each has a fixed property table (the rows, their flags and
// choice lists) and a display text made from its property values.

// Opens the server file named by "Server"; the steps after it work on that server.
class CMS_StartServer : public CMacroStep {
public:
    static const MacroStepClass kClass;
    CMS_StartServer();
    const MacroStepClass& GetRuntimeClass() const override { return kClass; }
    StepKind GetStepKind() const override { return STEP_KIND_START_SERVER; }
    std::string GetDisplayText() const override;
};

// Opens a control group: "On Error" and "On Success" say where the run goes next.
class CMS_StartGroup : public CMacroStep {
public:
    static const MacroStepClass kClass;
    CMS_StartGroup();
    const MacroStepClass& GetRuntimeClass() const override { return kClass; }
    StepKind GetStepKind() const override { return STEP_KIND_START_GROUP; }
    std::string GetDisplayText() const override;
};

// Closes the nearest control group opened before it.
class CMS_EndGroup : public CMacroStep {
public:
    static const MacroStepClass kClass;
    CMS_EndGroup();
    const MacroStepClass& GetRuntimeClass() const override { return kClass; }
    StepKind GetStepKind() const override { return STEP_KIND_END_GROUP; }
    std::string GetDisplayText() const override;
};

// Retrieves a file of the site map to a local path.
class CMS_RetrieveFile : public CMacroStep {
public:
    static const MacroStepClass kClass;
    CMS_RetrieveFile();
    const MacroStepClass& GetRuntimeClass() const override { return kClass; }
    std::string GetDisplayText() const override;

protected:
    explicit CMS_RetrieveFile(std::span<const MacroPropertyRow> table) : CMacroStep(table) {}
};

// Retrieves a remote path that need not be in the site map.
class CMS_RetrieveNamedFile : public CMS_RetrieveFile {
public:
    static const MacroStepClass kClass;
    CMS_RetrieveNamedFile();
    const MacroStepClass& GetRuntimeClass() const override { return kClass; }
};

// Sends a local file ("File Path") to a remote path ("Send As").
class CMS_SendFile : public CMacroStep {
public:
    static const MacroStepClass kClass;
    CMS_SendFile();
    const MacroStepClass& GetRuntimeClass() const override { return kClass; }
    std::string GetDisplayText() const override;
};

// Retrieves an index file and applies it to the site map.
class CMS_RetrieveIndex : public CMS_RetrieveFile {
public:
    static const MacroStepClass kClass;
    CMS_RetrieveIndex();
    const MacroStepClass& GetRuntimeClass() const override { return kClass; }
    std::string GetDisplayText() const override;
};

// Refreshes a folder of the site map, and its subfolders to "Refresh Depth" levels.
class CMS_RefreshFolder : public CMacroStep {
public:
    static const MacroStepClass kClass;
    CMS_RefreshFolder();
    const MacroStepClass& GetRuntimeClass() const override { return kClass; }
    std::string GetDisplayText() const override;
};

// Deletes a file on the server.
class CMS_DeleteFile : public CMacroStep {
public:
    static const MacroStepClass kClass;
    CMS_DeleteFile();
    const MacroStepClass& GetRuntimeClass() const override { return kClass; }
    std::string GetDisplayText() const override;
};

// Renames a file (or else a folder) on the server.
class CMS_RenameFile : public CMacroStep {
public:
    static const MacroStepClass kClass;
    CMS_RenameFile();
    const MacroStepClass& GetRuntimeClass() const override { return kClass; }
    std::string GetDisplayText() const override;
};

// Every step class, in the order of the table above.
std::span<const MacroStepClass* const> AllStepClasses();

// The step class of that name in the macro file; null when the program has none.
const MacroStepClass* FindStepClass(std::string_view name);
