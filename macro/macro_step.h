#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "common/string_ids.h"
#include "macro/macro_property.h"
#include "sitemap/tree_control.h"

class CMacroStep;

// Schema of every class in the macro file.
inline constexpr std::uint16_t kMacroSchema = 1;

// What the macro file and AddStep know of a step class: its name in the file, and how to make
// an empty step of it.
struct MacroStepClass {
    const char* name;
    std::unique_ptr<CMacroStep> (*create)();
};

// How the run window and the macro tree treat a step.
enum StepKind : int {
    STEP_KIND_START_SERVER = 0,
    STEP_KIND_START_GROUP = 1,
    STEP_KIND_ACTION = 2, // every step that does something on the server or the site map
    STEP_KIND_END_GROUP = 3,
};

enum StepState : int {
    STEP_NOT_STARTED = 0,
    STEP_FAILED = 1,
    STEP_SUCCEEDED = 2,
    STEP_RUNNING = 3,
};

// One step of a macro: a table of named text properties, filled by recording or by the edit
// dialog and kept in the macro file, plus the state of the step while a macro runs.
//
// Playback belongs to the document: it will add the document a running step works on and
// Execute (document, restart offset). The macro tree (InsertIntoTree) belongs to the macro
// dialogs; the step only keeps its item handle here.
class CMacroStep {
public:
    // Property name to value. Sorted by name: that is the order the file and the edit dialog
    // get, and readers of the file do not depend on it.
    using PropertyMap = std::map<std::string, std::string, std::less<>>;

    virtual ~CMacroStep() = default;
    CMacroStep(const CMacroStep&) = delete;
    CMacroStep& operator=(const CMacroStep&) = delete;

    virtual const MacroStepClass& GetRuntimeClass() const = 0;
    virtual StepKind GetStepKind() const { return STEP_KIND_ACTION; }
    virtual std::string GetDisplayText() const = 0;

    // Sets the value only when the class has the property; returns whether it did.
    bool SetProperty(unsigned nameId, const std::string& value);
    bool SetProperty(std::string_view name, const std::string& value);
    // Looks the value up in the step's table; false when the table has no such entry.
    bool GetProperty(std::string_view name, std::string& value) const;
    bool GetProperty(unsigned nameId, std::string& value) const;
    // The value, or an empty text when the table has no such entry.
    std::string PropertyValue(unsigned nameId) const;

    // Puts every row's name into the table with an empty value (done right after creation;
    // a step read from the file has exactly the entries the file holds).
    void InitProperties();
    // True when every row's name is in the table and every mandatory row has a value.
    bool CheckMandatory() const;

    std::span<const MacroPropertyRow> PropertyTable() const { return m_propertyTable; }
    const PropertyMap& Properties() const { return m_properties; }
    // The file reader and the edit dialog store values by name through this.
    PropertyMap& Properties() { return m_properties; }

    int GetRestartAttempts() const { return m_restartAttempts; }
    void SetRestartAttempts(int attempts) { m_restartAttempts = attempts; }
    StepState GetState() const { return m_state; }
    void SetState(StepState state) { m_state = state; }
    HTREEITEM GetTreeItem() const { return m_treeItem; }
    void SetTreeItem(HTREEITEM item) { m_treeItem = item; }
    const std::string& GetErrorText() const { return m_errorText; }
    void SetErrorText(std::string text) { m_errorText = std::move(text); }

protected:
    explicit CMacroStep(std::span<const MacroPropertyRow> table) : m_propertyTable(table) {}

    const MacroPropertyRow* FindRow(std::string_view name) const;
    // The part of "File Path" after its last "/": the whole value when it has none, nothing
    // when it ends in "/".
    std::string FileName() const;

private:
    int m_restartAttempts = 0; // restarts made in this run (playback)
    StepState m_state = STEP_NOT_STARTED;
    PropertyMap m_properties;
    std::span<const MacroPropertyRow> m_propertyTable;
    HTREEITEM m_treeItem = 0;
    std::string m_errorText; // why the last run of the step failed
};
