#pragma once

#include <cstdint>
#include <cstdio>

#include "sitemap/ftp_folder_base.h"
#include "sitemap/ftp_server.h"

// The site map the Find benchmarks search: /pub0/dir000/file-0000000.zip ..., 10 folders of
// 100 folders of 1,000 files; one file in four is a .tar.gz, and one in ten has a description
// that names a beta.
constexpr int kFindTopFolders = 10;
constexpr int kFindSubfolders = 100;
constexpr int kFindFilesPerFolder = 1000;
constexpr std::int64_t kFindFiles =
    std::int64_t{kFindTopFolders} * kFindSubfolders * kFindFilesPerFolder;

// Fills `server`; `visitPath` (when given) is called with each file's path, in order.
template <class VisitPath> void BuildFindSiteMap(CFTP_Server& server, VisitPath visitPath) {
    char name[32];
    char path[64];
    std::int64_t number = 0;
    server.BeginRefresh();
    for (int top = 0; top < kFindTopFolders; ++top) {
        std::snprintf(name, sizeof name, "pub%d", top);
        server.AddFolder(name, 0);
    }
    server.EndRefresh();
    for (int top = 0; top < kFindTopFolders; ++top) {
        std::snprintf(name, sizeof name, "pub%d", top);
        CFTP_FolderBase* pub = server.FindFolder(name);
        pub->BeginRefresh();
        for (int sub = 0; sub < kFindSubfolders; ++sub) {
            std::snprintf(name, sizeof name, "dir%03d", sub);
            pub->AddFolder(name, 0);
        }
        pub->EndRefresh();
        for (int sub = 0; sub < kFindSubfolders; ++sub) {
            std::snprintf(name, sizeof name, "dir%03d", sub);
            CFTP_FolderBase* folder = pub->FindFolder(name);
            folder->BeginRefresh();
            for (int f = 0; f < kFindFilesPerFolder; ++f, ++number) {
                std::snprintf(name, sizeof name, "file-%07lld.%s", static_cast<long long>(number),
                              number % 4 == 0 ? "tar.gz" : "zip");
                CFTP_FileBase* file = folder->AddFile(name);
                file->SetDescription(number % 10 == 0 ? "Graphics toolkit, public Beta release"
                                                      : "Graphics toolkit, stable release");
                std::snprintf(path, sizeof path, "/pub%d/dir%03d/%s", top, sub, name);
                visitPath(path);
            }
            folder->EndRefresh();
        }
    }
}
