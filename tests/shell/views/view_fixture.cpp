/*
 * Builds a site map without a connection and reads back the commands recorded on it. The
 * constructor creates the document, sets its address and only then makes the map, because Server()
 * dereferences the map's server. AddFolder and AddFile extend the map afterwards, and Summary
 * lists the steps.
 */
#include "tests/shell/views/view_fixture.h"

QStringList CTestRecorder::Summary() const {
    QStringList lines;
    for (const RecordedStep& step : steps)
        lines << QString::fromStdString(step.stepClass + " " + Property(step, "File Path"));
    return lines;
}

std::string CTestRecorder::Property(const RecordedStep& step, const std::string& name) {
    for (const auto& [key, value] : step.properties)
        if (key == name)
            return value;
    // A missing property and one with an empty value look the same to the caller.
    return {};
}

CMemoryDocument::CMemoryDocument() {
    doc = std::make_unique<CnavloDoc>(
        CnavloDoc::Services{&host, &status, nullptr, nullptr, &recorder, nullptr});
    doc->OnNewDocument(); // the empty document of start-up
    doc->ParseFtpUrl("ftp://files.example.org/");
    doc->CreateSiteMap(false);
    Server().SetDate(CurrentTime());
}

CMemoryDocument::~CMemoryDocument() {
    // Cleared first, as hints sent while the document closes could reach views that are already
    // gone.
    host.onUpdate = nullptr;
    doc.reset();
}

CFTP_FolderBase* CMemoryDocument::AddFolder(CFTP_FolderBase& parent, const std::string& name) {
    CFTP_FolderBase* folder = parent.AddFolder(name, 0);
    if (folder)
        folder->SetDate(CurrentTime());
    return folder;
}

CFTP_FileBase* CMemoryDocument::AddFile(CFTP_FolderBase& folder, const std::string& name,
                                        std::int64_t size, CTime date,
                                        const std::string& description) {
    CFTP_FileBase* file = folder.AddFile(name);
    if (file) {
        file->SetSize(size);
        file->SetDate(date);
        file->SetDescription(description);
    }
    return file;
}

void CMemoryDocument::MakeCurrent(CFTP_FolderBase& folder) {
    doc->SelectFolder(0, &folder, folder.GetTreeItem(), false);
}
