/*
 * Describes the step classes mostly as data: a table of property rows and a record that ties the
 * class name to a factory function. A constructor hands its table to CMacroStep, which then checks
 * property names against it. FindStepClass leads from a name to the record, and the record's
 * create function makes the step.
 */
#include "macro/macro_steps.h"

#include <algorithm>
#include <array>

#include "common/string_table.h"

namespace {

// These name the two flag columns of the tables below, mandatory first and editable second; kNo
// serves for both.
constexpr bool kMandatory = true;
constexpr bool kEditable = true;
constexpr bool kNo = false;

// The tables need static storage, because a step keeps only a span over its rows and no copy.
constexpr MacroPropertyRow kStartServerRows[] = {
    {IDS_PROP_SERVER, kMandatory, kNo, 0},
};
// Only the group name is mandatory: empty "On Error" and "On Success" values pass CheckMandatory,
// provided their entries exist.
constexpr MacroPropertyRow kStartGroupRows[] = {
    {IDS_PROP_GROUP_NAME, kMandatory, kNo, 0},
    {IDS_PROP_ON_ERROR, kNo, kEditable, IDS_CHOICES_GROUP_ACTION},
    {IDS_PROP_ON_SUCCESS, kNo, kEditable, IDS_CHOICES_GROUP_ACTION},
};
constexpr MacroPropertyRow kEndGroupRows[] = {
    {IDS_PROP_GROUP_NAME, kMandatory, kNo, 0},
};
constexpr MacroPropertyRow kRetrieveFileRows[] = {
    {IDS_PROP_FILE_PATH, kMandatory, kNo, 0},
    {IDS_PROP_RETRIEVE_AS, kMandatory, kEditable, 0},
    {IDS_PROP_TRANSFER_TYPE, kMandatory, kEditable, IDS_CHOICES_TRANSFER_TYPE},
    {IDS_PROP_RESTART_ATTEMPTS, kMandatory, kEditable, IDS_CHOICES_RESTART_ATTEMPTS},
};
// As a retrieve, but the remote path may be edited: it need not be in the site map.
constexpr MacroPropertyRow kRetrieveNamedFileRows[] = {
    {IDS_PROP_FILE_PATH, kMandatory, kEditable, 0},
    {IDS_PROP_RETRIEVE_AS, kMandatory, kEditable, 0},
    {IDS_PROP_TRANSFER_TYPE, kMandatory, kEditable, IDS_CHOICES_TRANSFER_TYPE},
    {IDS_PROP_RESTART_ATTEMPTS, kMandatory, kEditable, IDS_CHOICES_RESTART_ATTEMPTS},
};
// The file path is fixed here, while the remote target stays editable.
constexpr MacroPropertyRow kSendFileRows[] = {
    {IDS_PROP_FILE_PATH, kMandatory, kNo, 0},
    {IDS_PROP_SEND_AS, kMandatory, kEditable, 0},
    {IDS_PROP_TRANSFER_TYPE, kMandatory, kEditable, IDS_CHOICES_TRANSFER_TYPE},
    {IDS_PROP_RESTART_ATTEMPTS, kMandatory, kEditable, IDS_CHOICES_RESTART_ATTEMPTS},
};
// There is no row for a local target, so SetProperty refuses IDS_PROP_RETRIEVE_AS on this step
// although its class derives from CMS_RetrieveFile.
constexpr MacroPropertyRow kRetrieveIndexRows[] = {
    {IDS_PROP_FILE_PATH, kMandatory, kNo, 0},
    {IDS_PROP_TRANSFER_TYPE, kMandatory, kEditable, IDS_CHOICES_TRANSFER_TYPE},
    {IDS_PROP_MASTER_INDEX, kMandatory, kEditable, IDS_CHOICES_YES_NO},
};
// The depth is free text and may stay empty; CheckMandatory does not look at whether it is a
// number.
constexpr MacroPropertyRow kRefreshFolderRows[] = {
    {IDS_PROP_REFRESH_FOLDER, kMandatory, kNo, 0},
    {IDS_PROP_REFRESH_DEPTH, kNo, kEditable, 0},
};
constexpr MacroPropertyRow kDeleteFileRows[] = {
    {IDS_PROP_FILE_PATH, kMandatory, kNo, 0},
};
constexpr MacroPropertyRow kRenameFileRows[] = {
    {IDS_PROP_FILE_PATH, kMandatory, kNo, 0},
    {IDS_PROP_RENAME_TO, kMandatory, kEditable, 0},
};

// Gives the factories the one signature MacroStepClass::create needs. The new step's property map
// is still empty; InitProperties is a separate call.
template <class Step> std::unique_ptr<CMacroStep> Create() {
    return std::make_unique<Step>();
}

// Nothing is put between the two parts, so any space has to be in the prefix string itself.
std::string Prefixed(unsigned prefixId, const std::string& text) {
    return std::string(LoadString(prefixId)) + text;
}

} // namespace

// The quoted names are what the macro file stores and FindStepClass compares. Changing one makes
// files that hold the old name refer to an unknown class.
const MacroStepClass CMS_StartServer::kClass{"CMS_StartServer", &Create<CMS_StartServer>};
const MacroStepClass CMS_StartGroup::kClass{"CMS_StartGroup", &Create<CMS_StartGroup>};
const MacroStepClass CMS_EndGroup::kClass{"CMS_EndGroup", &Create<CMS_EndGroup>};
const MacroStepClass CMS_RetrieveFile::kClass{"CMS_RetrieveFile", &Create<CMS_RetrieveFile>};
const MacroStepClass CMS_RetrieveNamedFile::kClass{"CMS_RetrieveNamedFile",
                                                   &Create<CMS_RetrieveNamedFile>};
const MacroStepClass CMS_SendFile::kClass{"CMS_SendFile", &Create<CMS_SendFile>};
const MacroStepClass CMS_RetrieveIndex::kClass{"CMS_RetrieveIndex", &Create<CMS_RetrieveIndex>};
const MacroStepClass CMS_RefreshFolder::kClass{"CMS_RefreshFolder", &Create<CMS_RefreshFolder>};
const MacroStepClass CMS_DeleteFile::kClass{"CMS_DeleteFile", &Create<CMS_DeleteFile>};
const MacroStepClass CMS_RenameFile::kClass{"CMS_RenameFile", &Create<CMS_RenameFile>};

CMS_StartServer::CMS_StartServer() : CMacroStep(kStartServerRows) {}
std::string CMS_StartServer::GetDisplayText() const {
    return PropertyValue(IDS_PROP_SERVER);
}

CMS_StartGroup::CMS_StartGroup() : CMacroStep(kStartGroupRows) {}
std::string CMS_StartGroup::GetDisplayText() const {
    return PropertyValue(IDS_PROP_GROUP_NAME);
}

CMS_EndGroup::CMS_EndGroup() : CMacroStep(kEndGroupRows) {}
// The same text as the group's start step shows; GetStepKind tells the two apart.
std::string CMS_EndGroup::GetDisplayText() const {
    return PropertyValue(IDS_PROP_GROUP_NAME);
}

CMS_RetrieveFile::CMS_RetrieveFile() : CMacroStep(kRetrieveFileRows) {}
std::string CMS_RetrieveFile::GetDisplayText() const {
    return Prefixed(IDS_STEP_RETRIEVE, FileName());
}

// The protected base constructor takes this class's own rows, so the display text is inherited
// while the remote path becomes editable.
CMS_RetrieveNamedFile::CMS_RetrieveNamedFile() : CMS_RetrieveFile(kRetrieveNamedFileRows) {}

CMS_SendFile::CMS_SendFile() : CMacroStep(kSendFileRows) {}
std::string CMS_SendFile::GetDisplayText() const {
    return Prefixed(IDS_STEP_SEND, FileName());
}

// Uses the same base constructor with the index rows, but overrides the text so that it does not
// read as a plain retrieve.
CMS_RetrieveIndex::CMS_RetrieveIndex() : CMS_RetrieveFile(kRetrieveIndexRows) {}
std::string CMS_RetrieveIndex::GetDisplayText() const {
    return Prefixed(IDS_STEP_APPLY_INDEX, FileName());
}

CMS_RefreshFolder::CMS_RefreshFolder() : CMacroStep(kRefreshFolderRows) {}
// The property's name doubles as the label, and the folder is shown with its whole path, not just
// the last part.
std::string CMS_RefreshFolder::GetDisplayText() const {
    return std::string(LoadString(IDS_PROP_REFRESH_FOLDER)) + " " +
           PropertyValue(IDS_PROP_REFRESH_FOLDER);
}

CMS_DeleteFile::CMS_DeleteFile() : CMacroStep(kDeleteFileRows) {}
std::string CMS_DeleteFile::GetDisplayText() const {
    return Prefixed(IDS_STEP_DELETE, FileName());
}

CMS_RenameFile::CMS_RenameFile() : CMacroStep(kRenameFileRows) {}
// Shows the name before the rename; the new name appears only among the properties.
std::string CMS_RenameFile::GetDisplayText() const {
    return Prefixed(IDS_STEP_RENAME, FileName());
}

// A new step class has to be listed here, or FindStepClass returns null for it and
// CMacroRecording::Record drops its steps. The array size must match the list: a larger one would
// leave null pointers at the end, which FindStepClass would dereference. The array is static, so
// the returned span stays valid.
std::span<const MacroStepClass* const> AllStepClasses() {
    static constexpr std::array<const MacroStepClass*, 10> kAll{
        &CMS_StartServer::kClass,   &CMS_StartGroup::kClass,        &CMS_EndGroup::kClass,
        &CMS_RetrieveFile::kClass,  &CMS_RetrieveNamedFile::kClass, &CMS_SendFile::kClass,
        &CMS_RetrieveIndex::kClass, &CMS_RefreshFolder::kClass,     &CMS_DeleteFile::kClass,
        &CMS_RenameFile::kClass,
    };
    return kAll;
}

const MacroStepClass* FindStepClass(std::string_view name) {
    const auto all = AllStepClasses();
    // Compares the characters, not the pointers, and is case-sensitive.
    const auto found = std::find_if(all.begin(), all.end(),
                                    [name](const MacroStepClass* c) { return name == c->name; });
    return found == all.end() ? nullptr : *found;
}
