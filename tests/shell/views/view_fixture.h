#pragma once

#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "document/navlo_doc.h"
#include "engine/engine_status.h"
#include "platform/profile.h"
#include "sitemap/ftp_server.h"
#include "tests/support/memory_profile.h"
#include "tests/support/scripted_host.h"

// The recorder of a macro, in memory: the steps the document records show which of its commands
// a view called, without a server.
class CTestRecorder : public IMacroRecorder {
public:
    bool recording = true;
    std::vector<RecordedStep> steps;

    bool IsRecording() const override { return recording; }
    void Record(RecordedStep step) override { steps.push_back(std::move(step)); }
    std::string LastServerText() const override { return {}; }
    void SetLastServer(const std::string&) override {}

    // "CMS_DeleteFile /pub/a.txt" for each step: the class and its "File Path".
    QStringList Summary() const;
    static std::string Property(const RecordedStep& step, const std::string& name);
};

// A scripted host that also hands each update hint to the views, as the main window does.
class CViewHost : public CScriptedHost {
public:
    std::function<void(int, CFTP_Node*)> onUpdate;

    void UpdateAllViews(int hint, CFTP_Node* object) override {
        CScriptedHost::UpdateAllViews(hint, object);
        if (onUpdate)
            onUpdate(hint, object);
    }
};

// A document with a site map built in memory and no connection: requests it would post go
// nowhere, and while `recorder.recording` holds its commands are recorded instead.
class CMemoryDocument {
public:
    CMemoryDocument();
    ~CMemoryDocument();

    CFTP_Server& Server() { return *doc->GetServer(); }
    // A folder listed just now (so that selecting it asks nothing).
    CFTP_FolderBase* AddFolder(CFTP_FolderBase& parent, const std::string& name);
    CFTP_FileBase* AddFile(CFTP_FolderBase& folder, const std::string& name, std::int64_t size = 0,
                           CTime date = kUnknownTime, const std::string& description = {});
    // Makes a folder current through the document, as a click in the tree does.
    void MakeCurrent(CFTP_FolderBase& folder);

    CViewHost host;
    CTestRecorder recorder;
    CEngineStatus status;
    std::unique_ptr<CnavloDoc> doc;
};
