/*
 * Carries out one macro step on the document by comparing the step's class with the known ones in
 * turn. Steps that finish at once set the succeeded state themselves; the others post a request
 * and leave the state untouched, since the outcome comes later. Every failure stores a message on
 * the step and returns false. The checks go from the least demanding to the most: steps that need
 * no open site map, then those that need one, then those that need a file entry already in it.
 */
#include "macro/run/step_actions.h"

#include <cstdlib>
#include <string_view>

#include "common/string_table.h"
#include "document/navlo_doc.h"
#include "macro/macro_steps.h"
#include "sitemap/ftp_server.h"

namespace {

// Returns false so that callers can fail and leave in one statement. Only the error text is set
// here; the step's state is left as it was.
bool Fail(CMacroStep& step, unsigned messageId) {
    step.SetErrorText(std::string(LoadString(messageId)));
    return false;
}

// A posted request leaves the step running until its outcome comes back.
bool Posted(CMacroStep& step, bool posted) {
    // The short circuit matters: the error text is set only when posting failed.
    return posted || Fail(step, IDS_STEP_NOT_POSTED);
}

// Compares the addresses of the class objects, so only the exact class matches, not one derived
// from it.
bool Is(const CMacroStep& step, const MacroStepClass& stepClass) {
    return &step.GetRuntimeClass() == &stepClass;
}

// Gives the first character of the transfer type property, or 0 when the property is empty.
char TypeLetter(const CMacroStep& step) {
    const std::string type = step.PropertyValue(IDS_PROP_TRANSFER_TYPE);
    return type.empty() ? 0 : type[0];
}

bool StartServer(CMacroStep& step, CnavloDoc& document, bool askToSave) {
    // The site map being replaced is kept: saved to its own path, or offered for saving.
    if (askToSave && !document.OfferToSaveUnnamed())
        return Fail(step, IDS_STEP_SAVE_FAILED);
    // Must come before the open below, which puts another site map in this one's place. A failed
    // save stops the step, so the old map stays open.
    if (document.GetServer() && !document.GetPathName().empty() &&
        !document.SaveTo(document.GetPathName()))
        return Fail(step, IDS_STEP_SAVE_FAILED);
    if (!document.OnOpenDocument(step.PropertyValue(IDS_PROP_SERVER)))
        return Fail(step, IDS_STEP_OPEN_SERVER_FAILED);
    step.SetState(STEP_SUCCEEDED);
    return true;
}

// Dereferences the server without a check, so it may be called only after the null test in
// ExecuteStepAction.
CFTP_FileBase* FindFile(CnavloDoc& document, const CMacroStep& step) {
    return document.GetServer()->FindFileByPath(step.PropertyValue(IDS_PROP_FILE_PATH));
}

} // namespace

bool ExecuteStepAction(CMacroStep& step, CnavloDoc& document, std::int64_t restartOffset,
                       bool askToSave) {
    if (Is(step, CMS_StartServer::kClass))
        return StartServer(step, document, askToSave);
    if (Is(step, CMS_StartGroup::kClass) || Is(step, CMS_EndGroup::kClass)) {
        step.SetState(STEP_SUCCEEDED);
        return true;
    }
    // Handled ahead of the server check, so a send is posted even when no site map is open.
    if (Is(step, CMS_SendFile::kClass))
        return Posted(step, document
                                .PostSend(step.PropertyValue(IDS_PROP_SEND_AS),
                                          step.PropertyValue(IDS_PROP_FILE_PATH),
                                          {.completion = DONE_SEND,
                                           .type = TypeLetter(step),
                                           .restartOffset = restartOffset})
                                .posted);

    // Every other step works on the open site map.
    if (document.GetServer() == nullptr)
        return Fail(step, IDS_STEP_NO_SERVER_FILE);
    if (Is(step, CMS_RetrieveNamedFile::kClass))
        return Posted(step, document.ManualGet(step.PropertyValue(IDS_PROP_FILE_PATH),
                                               step.PropertyValue(IDS_PROP_RETRIEVE_AS),
                                               TypeLetter(step), restartOffset));
    if (Is(step, CMS_RefreshFolder::kClass)) {
        CFTP_FolderBase* folder =
            document.GetServer()->FindFolderByPath(step.PropertyValue(IDS_PROP_REFRESH_FOLDER));
        if (folder == nullptr)
            return Fail(step, IDS_STEP_FOLDER_UNKNOWN);
        // Text that does not start with a number gives depth 0; "2" gives 2.
        const int depth = std::atoi(step.PropertyValue(IDS_PROP_REFRESH_DEPTH).c_str());
        return Posted(step, document.RefreshSubfolders(folder, folder->GetTreeItem(), depth));
    }
    if (Is(step, CMS_RenameFile::kClass)) {
        const std::string path = step.PropertyValue(IDS_PROP_FILE_PATH);
        CFTP_Node* entry = document.GetServer()->FindFileByPath(path);
        // Files are looked up first, so a path known both as a file and as a folder renames the
        // file.
        if (entry == nullptr)
            entry = document.GetServer()->FindFolderByPath(path);
        if (entry == nullptr)
            return Fail(step, IDS_STEP_FILE_UNKNOWN);
        return Posted(step, document.RenameObject(entry, step.PropertyValue(IDS_PROP_RENAME_TO)));
    }

    // The rest need the file entry.
    CFTP_FileBase* file = FindFile(document, step);
    if (file == nullptr)
        return Fail(step, IDS_STEP_FILE_UNKNOWN);
    if (Is(step, CMS_RetrieveIndex::kClass)) {
        // Master when the value starts the choice list "Yes;No": "Yes" is, "No" is not.
        const std::string value = step.PropertyValue(IDS_PROP_MASTER_INDEX);
        const bool master = std::string_view(LoadString(IDS_CHOICES_YES_NO)).starts_with(value);
        return Posted(step, document.UseAsIndex(file, master));
    }
    if (Is(step, CMS_RetrieveFile::kClass))
        return Posted(step, document
                                .RetrieveFile(file, step.PropertyValue(IDS_PROP_RETRIEVE_AS),
                                              {.completion = DONE_RETRIEVE,
                                               .type = TypeLetter(step),
                                               .restartOffset = restartOffset})
                                .posted);
    if (Is(step, CMS_DeleteFile::kClass))
        return Posted(step, document.DeleteFile(file));
    return Fail(step, IDS_STEP_MANDATORY_MISSING); // a class this program cannot play
}
